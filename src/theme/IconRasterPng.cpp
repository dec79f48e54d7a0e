// SPDX-License-Identifier: MIT
#include "IconRaster.h"
#include "SvgIconProvider.h"

#include <QtMath>

namespace {

// The scales cmake/RasterIcons.cmake renders every icon at.
constexpr int kLargestScale = 4;

QString pngResource(const QString &svgResource, int scale)
{
    QString stem = svgResource;
    stem.chop(4); // ".svg"
    return stem + QLatin1Char('@') + QString::number(scale) + QStringLiteral("x.png");
}

// The smallest rendering that is at least as large as drawn, so the icon is
// only ever scaled down (sharp), the largest when none is.
int coveringScale(const QSize &natural, const QSize &drawn)
{
    const qreal ratio = qMax(qreal(drawn.width()) / natural.width(), qreal(drawn.height()) / natural.height());
    return qBound(1, qCeil(ratio - 1e-9), kLargestScale);
}

} // namespace

QImage IconRaster::draw(const QString &svgResource, const QSize &requestedSize, QSize *naturalSize)
{
    const QImage natural(pngResource(svgResource, 1));
    if (natural.isNull())
        return {};
    if (naturalSize)
        *naturalSize = natural.size();
    const QSize drawn = SvgIconProvider::drawnSize(natural.size(), requestedSize);
    if (drawn.isEmpty())
        return {};
    const int scale = coveringScale(natural.size(), drawn);
    QImage image = scale == 1 ? natural : QImage(pngResource(svgResource, scale));
    if (image.size() != drawn)
        image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
