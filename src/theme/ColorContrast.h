// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

// Contrast between two colours as WCAG 2.1 defines it: the ratio of their
// relative luminances, each plus 0.05, lighter over darker (1 to 21).
// Translucent colours are first laid over the opaque ground they are
// drawn on, the way the scene graph blends them.
class ColorContrast {
public:
    // The minimum ratios of WCAG 2.1 level AA.
    static constexpr qreal kText = 4.5;
    // Large text (at least 24 px, or 18.66 px bold) and the boundaries and
    // states of controls.
    static constexpr qreal kLargeText = 3.0;
    static constexpr qreal kNonText = 3.0;

    // The relative luminance of an opaque colour (0 for black, 1 for white).
    static qreal relativeLuminance(const QColor &color);
    // The ratio between two opaque colours; alpha is ignored.
    static qreal ratio(const QColor &a, const QColor &b);
    // `top` drawn over the opaque `ground` (source over): opaque.
    static QColor over(const QColor &top, const QColor &ground);
    // `color` with its alpha scaled by `opacity`, as an item's opacity does.
    static QColor faded(const QColor &color, qreal opacity);
};
