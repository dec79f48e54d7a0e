// SPDX-License-Identifier: MIT
#include "ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// One sRGB channel (0..1) back to linear light.
qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

qreal ColorContrast::relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // The weights add up to 1, which is what puts white at exactly 1.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal ColorContrast::ratio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // The order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21, and the
    // added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::over(const QColor &top, const QColor &ground)
{
    const QColor t = top.toRgb();
    const QColor g = ground.toRgb();
    const qreal a = t.alphaF();
    // Mixes the encoded channels, not linear light: 1.0 at alpha 0.25 over 0.0 gives 0.25.
    const auto mix = [a](qreal x, qreal y) { return x * a + y * (1 - a); };
    return QColor::fromRgbF(float(mix(t.redF(), g.redF())), float(mix(t.greenF(), g.greenF())),
                            float(mix(t.blueF(), g.blueF())));
}

QColor ColorContrast::faded(const QColor &color, qreal opacity)
{
    QColor result = color.toRgb();
    // Multiplies the alpha already there: 0.5 faded by 0.5 leaves 0.25.
    result.setAlphaF(float(std::clamp(result.alphaF() * opacity, 0.0, 1.0)));
    return result;
}
