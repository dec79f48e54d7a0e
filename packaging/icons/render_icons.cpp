// SPDX-License-Identifier: MIT
// Renders the logo mark as the application icon for the hicolor theme:
//
//   halvex_render_icons <output folder> <icon name> <size>...
//
// writes <output folder>/<size>x<size>/apps/<icon name>.png for each size
// and <output folder>/scalable/apps/<icon name>.svg, all drawn by the same
// painter the client uses for its logo.
#include "LabyrinthPainter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool writePng(const QString &folder, const QString &name, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LabyrinthPainter::paint(painter, size);
    painter.end();
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    return QDir().mkpath(dir) && image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

bool writeSvg(const QString &folder, const QString &name)
{
    // Drawn on a 256-unit canvas; the view box makes it scale freely.
    constexpr int kCanvas = 256;
    const QString dir = folder + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir))
        return false;
    QSvgGenerator svg;
    svg.setFileName(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    svg.setSize(QSize(kCanvas, kCanvas));
    svg.setViewBox(QRect(0, 0, kCanvas, kCanvas));
    svg.setTitle(name);
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    LabyrinthPainter::paint(painter, kCanvas);
    if (!painter.end())
        return false;

    // The generator gives the size in millimetres of its resolution (an
    // icon's natural size is the canvas in pixels) and writes the painter's
    // unset font into every group (a size of -1 that renderers warn about;
    // the mark has no text).
    QFile file(svg.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    static const QRegularExpression size(QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\""));
    if (!text.contains(size))
        return false;
    text.replace(size, QStringLiteral("<svg width=\"%1\" height=\"%1\"").arg(kCanvas));
    static const QRegularExpression font(QStringLiteral("\\s*font-(family|size|weight|style)=\"[^\"]*\""));
    text.remove(font);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output folder> <icon name> <size>...\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QByteArray(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || !writePng(folder, name, size)) {
            std::fprintf(stderr, "could not write the %s icon\n", argv[i]);
            return 1;
        }
    }
    if (!writeSvg(folder, name)) {
        std::fprintf(stderr, "could not write the scalable icon\n");
        return 1;
    }
    return 0;
}
