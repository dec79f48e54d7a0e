// SPDX-License-Identifier: MIT
#include "IconRaster.h"
#include "SvgIconProvider.h"

#include <QPainter>
#include <QSvgRenderer>

// Renders the vector source directly at the final pixel size, so the result is never rescaled.
QImage IconRaster::draw(const QString &svgResource, const QSize &requestedSize, QSize *naturalSize)
{
    QSvgRenderer renderer(svgResource);
    if (!renderer.isValid())
        return {};
    // Written before the empty-size return, so it can be set even when the image is null.
    if (naturalSize)
        *naturalSize = renderer.defaultSize();
    const QSize drawn = SvgIconProvider::drawnSize(renderer.defaultSize(), requestedSize);
    if (drawn.isEmpty())
        return {};
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
