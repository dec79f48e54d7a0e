// SPDX-License-Identifier: MIT
#include "theme/CountryFlag.h"
#include "theme/SvgIconProvider.h"
#include "support/MappedFiles.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

namespace {

// Counts the pixels whose alpha is above 128, so faint antialiased edges are left out. A null
// image has no rows and gives 0.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

// Image format plugins this process has mapped (Linux).
QStringList mappedImageFormatPlugins()
{
    // One library is usually mapped in several segments, so the same path can turn up more than
    // once; each is kept once, which makes a failed comparison list plugins rather than segments.
    QStringList found;
    for (const QByteArray &file : mappedFiles()) {
        const QString path = QString::fromUtf8(file);
        if (file.contains("/imageformats/") && !found.contains(path))
            found << path;
    }
    return found;
}

} // namespace

// The static helpers resourcePath and drawnSize are checked on their own first, then requestImage
// as a whole, and last the provider inside a QML engine. Each _data function fills the table for
// the test of the same name, which runs once per row.
class TestSvgIcons : public QObject {
    Q_OBJECT

private slots:
    void resourcePath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        // An accepted id keeps its path and is put under the resource root ":/Halvex/". In the
        // rows below, an empty path means the id was refused.
        QTest::newRow("icon") << "screens/main/icons/qr.svg"
                              << ":/Halvex/screens/main/icons/qr.svg";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not svg") << "screens/main/icons/qr.png"
                                 << "";
        // The first ".." only cancels "screens"; the second one leaves the root. A check of the
        // start of the id alone would miss this.
        QTest::newRow("climbs out") << "screens/../../etc/x.svg"
                                    << "";
        QTest::newRow("starts above") << "../x.svg"
                                      << "";
        QTest::newRow("absolute") << "/etc/x.svg"
                                  << "";
    }

    void resourcePath()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(SvgIconProvider::resourcePath(id), path);
    }

    void drawnSize_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("drawn");
        // With both sides given the proportions are not kept: a square icon becomes 48x32.
        QTest::newRow("both sides asked") << QSize(24, 24) << QSize(48, 32) << QSize(48, 32);
        // The missing side follows from the natural proportions: 80 * 20 / 40 = 40.
        QTest::newRow("width only keeps proportions") << QSize(40, 20) << QSize(80, 0) << QSize(80, 40);
        // A negative side counts as not asked for, just like 0: 10 * 40 / 20 = 20.
        QTest::newRow("height only keeps proportions") << QSize(40, 20) << QSize(-1, 10) << QSize(20, 10);
        QTest::newRow("nothing asked") << QSize(24, 16) << QSize() << QSize(24, 16);
        // In proportion the height would be 10 * 1 / 100 = 0.1, which would round to an empty
        // image, so a side is held at 1 or more.
        QTest::newRow("thin icon never drawn 0 high") << QSize(100, 1) << QSize(10, 0) << QSize(10, 1);
        // Without a natural size there are no proportions to work from, so the result is an
        // invalid size even though a height was asked for.
        QTest::newRow("no natural size") << QSize() << QSize(0, 24) << QSize();
    }

    void drawnSize()
    {
        QFETCH(QSize, natural);
        QFETCH(QSize, requested);
        QFETCH(QSize, drawn);
        QCOMPARE(SvgIconProvider::drawnSize(natural, requested), drawn);
    }

    // Where the icons come from PNGs rendered at build time (no Qt SVG), a
    // size between or beyond those renderings must still come out exact and
    // drawn, not empty, cropped or at the rendering's own size.
    void drawsTheIconAtTheAskedSize_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("own size") << QSize(24, 24) << QSize(24, 24);
        QTest::newRow("twice") << QSize(48, 48) << QSize(48, 48);
        QTest::newRow("between renderings") << QSize(30, 30) << QSize(30, 30);
        QTest::newRow("smaller than its own") << QSize(16, 16) << QSize(16, 16);
        QTest::newRow("larger than any rendering") << QSize(120, 120) << QSize(120, 120);
        // The icon is 24x24, so a width of 36 alone gives a height of 36.
        QTest::newRow("width only") << QSize(36, 0) << QSize(36, 36);
        QTest::newRow("stretched") << QSize(60, 30) << QSize(60, 30);
    }

    void drawsTheIconAtTheAskedSize()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, drawn);
        SvgIconProvider provider;
        QSize natural;
        const QImage image = provider.requestImage(QStringLiteral("screens/main/icons/qr.svg"), &natural, requested);
        QCOMPARE(image.size(), drawn);
        // The size reported back is the icon's own, whatever size was asked for and drawn.
        QCOMPARE(natural, QSize(24, 24));
        // The opaque count is judged against the drawn area: at 24x24 the area is 576, so more
        // than 72 and fewer than 576 pixels must be opaque. An empty image fails the lower bound,
        // a solid block the upper one.
        const int area = drawn.width() * drawn.height();
        const int opaque = opaquePixels(image);
        // The QR glyph covers a good part of its box, never all of it.
        QVERIFY2(opaque > area / 8 && opaque < area, qPrintable(QString::number(opaque)));
    }

    void unknownOrForeignIconsGiveNothing_data()
    {
        QTest::addColumn<QString>("id");
        // This id has an acceptable form but no file behind it; the other two are wrong in form,
        // one without the .svg ending and one climbing out of the root.
        QTest::newRow("missing") << "screens/main/icons/no-such-icon.svg";
        QTest::newRow("not an icon") << "Main.qml";
        QTest::newRow("outside") << "../flags/DE.png";
    }

    void unknownOrForeignIconsGiveNothing()
    {
        QFETCH(QString, id);
        SvgIconProvider provider;
        QSize natural;
        QVERIFY(provider.requestImage(id, &natural, QSize(24, 24)).isNull());
    }

    // The main screen's icons and flags must not pull in every image format
    // plugin of the system.
    void iconsAndFlagsLoadNoImageFormatPlugin()
    {
        QQmlEngine engine;
        engine.addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.impl\n"
                          "IconImage { source: \"image://icon/screens/main/icons/qr.svg\"; "
                          "sourceSize: Qt.size(24, 24); color: \"red\" }",
                          QUrl());
        // The caller owns what create() returns. Declared after the engine, the item is destroyed
        // before it.
        std::unique_ptr<QObject> icon(component.create());
        QVERIFY2(icon, qPrintable(component.errorString()));
        // The image may become ready only after events have run, so the status is polled instead
        // of read once.
        QTRY_COMPARE(icon->property("status").toInt(), 1 /* Image.Ready */);
        QCOMPARE(qobject_cast<QQuickItem *>(icon.get())->implicitWidth(), 24.0);
        // The flag has to be produced before the plugin check, or that check would cover the icon
        // alone.
        QVERIFY(CountryFlag::flagImage(QStringLiteral("de")).width() > 0);
#ifdef Q_OS_LINUX
        // The mappings belong to the whole process, so a plugin loaded by an earlier test and
        // still mapped would fail this as well.
        QCOMPARE(mappedImageFormatPlugins(), QStringList());
#endif
    }
};

QTEST_MAIN(TestSvgIcons)
#include "tst_svg_icons.moc"
