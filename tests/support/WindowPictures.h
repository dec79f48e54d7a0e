// SPDX-License-Identifier: MIT
#pragma once

#include "theme/ThemeProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// Pictures of the window for visual checks (scripts/screenshots.sh): where
// they go, the looks they are taken in, and a grab that waits for the
// window to show the look it was given.
namespace WindowPictures {

struct Variant {
    QString name;
    ThemeProvider::Mode mode;
    QSize size;
};

// Light and dark, wide and narrow.
inline const QList<Variant> &standardVariants()
{
    static const QList<Variant> variants{
        {QStringLiteral("light-wide"), ThemeProvider::Mode::Light, QSize(1000, 640)},
        {QStringLiteral("dark-wide"), ThemeProvider::Mode::Dark, QSize(1000, 640)},
        {QStringLiteral("light-narrow"), ThemeProvider::Mode::Light, QSize(400, 760)},
        {QStringLiteral("dark-narrow"), ThemeProvider::Mode::Dark, QSize(400, 760)},
    };
    return variants;
}

// HALVEX_SCREENSHOT_DIR, else a folder under the temp dir.
inline QString folder()
{
    const QString configured = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    return configured.isEmpty() ? QDir::temp().filePath(QStringLiteral("halvex-screenshots")) : configured;
}

// Waits until the window's right edge (at `edgeY`, a share of its height)
// has the brightness of `dark`, lets `settle` more milliseconds pass for
// what animates, then saves "<name>-<variant>.png" in the folder. The
// file's name, or empty after a recorded test failure. `probeX` moves the
// point checked in from the edge (a share of the width), for pictures whose
// edge a modal dialog's dimming covers.
inline QString save(QQuickWindow *window, const QString &name, const Variant &variant, int settle = 0,
                    qreal edgeY = 0.5, qreal probeX = 1.0)
{
    const bool dark = variant.mode == ThemeProvider::Mode::Dark;
    QImage image;
    const auto settled = [&] {
        image = window->grabWindow();
        if (image.isNull() || image.size() / image.devicePixelRatio() != variant.size)
            return false;
        const QColor edge = image.pixelColor(qMin(image.width() - 2, int(image.width() * probeX)),
                                             qMin(image.height() - 2, int(image.height() * edgeY)));
        return (edge.lightness() < 128) == dark;
    };
    const QString label = name + QLatin1Char(' ') + variant.name;
    [&] { QTRY_VERIFY2(settled(), qPrintable(label)); }();
    if (QTest::currentTestFailed())
        return {};
    if (settle > 0)
        QTest::qWait(settle);
    image = window->grabWindow();
    const QString file = QDir(folder()).filePath(name + QLatin1Char('-') + variant.name + QStringLiteral(".png"));
    [&] { QVERIFY2(image.save(file), qPrintable(file)); }();
    return QTest::currentTestFailed() ? QString() : QFileInfo(file).fileName();
}

} // namespace WindowPictures
