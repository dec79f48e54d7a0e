// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickImageProvider>

// The client's SVG icons as `image://icon/<path under qrc:/Halvex/>`, drawn
// at the size the item asks for: by Qt SVG, or where the Qt has no SVG
// module from PNGs rendered at build time (IconRaster).
//
// Loading the same files as qrc: URLs goes through QImageReader, which opens
// every image format plugin of the system (a dozen libraries: TIFF, WebP,
// MNG, …) the first time any picture is read, only to list the formats. The
// icons are all SVG, so nothing but the SVG renderer is needed.
class SvgIconProvider : public QQuickImageProvider {
    Q_OBJECT

public:
    SvgIconProvider();

    // id: a path under :/Halvex/ ending in .svg, with no "..". size gets the
    // icon's own size; requestedSize, when set, the size to draw it at (one
    // side alone keeps the icon's proportions).
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The resource an id names, or empty when it names none of the icons.
    static QString resourcePath(const QString &id);
    // The size an icon of naturalSize is drawn at for requestedSize.
    static QSize drawnSize(const QSize &naturalSize, const QSize &requestedSize);
};
