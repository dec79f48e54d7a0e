// SPDX-License-Identifier: MIT
#include "SvgIconProvider.h"

#include "IconRaster.h"

// Serves an icon in two steps: resourcePath() turns the id into a resource path, then IconRaster
// draws it. A rejected id ends as a null image before any drawing. drawnSize() works out the
// missing side when only one is requested.
SvgIconProvider::SvgIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QString SvgIconProvider::resourcePath(const QString &id)
{
    if (id.isEmpty() || !id.endsWith(QLatin1String(".svg")) || id.startsWith(QLatin1Char('/'))
        || id.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return {};
    return QStringLiteral(":/Halvex/") + id;
}

QSize SvgIconProvider::drawnSize(const QSize &naturalSize, const QSize &requestedSize)
{
    const int width = requestedSize.width();
    const int height = requestedSize.height();
    if (width > 0 && height > 0)
        return requestedSize;
    if (naturalSize.isEmpty())
        return {};
    // A 24x12 icon asked for at width 100 gets height 50; qMax keeps a very flat one at least 1
    // pixel high.
    if (width > 0)
        return {width, qMax(1, qRound(qreal(width) * naturalSize.height() / naturalSize.width()))};
    if (height > 0)
        return {qMax(1, qRound(qreal(height) * naturalSize.width() / naturalSize.height())), height};
    return naturalSize;
}

QImage SvgIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = resourcePath(id);
    if (path.isEmpty())
        return {};
    return IconRaster::draw(path, requestedSize, size);
}
