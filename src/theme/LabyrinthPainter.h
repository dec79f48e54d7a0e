// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

class QPainter;

// Draws the logo mark into an s × s square at the painter's origin: a dark
// rounded plate with three open green rings whose gaps point in different
// directions, and a dot in the middle.
class LabyrinthPainter {
public:
    static void paint(QPainter &painter, qreal side);

    // Geometry as fractions of the side; angles in radians, clockwise from
    // the positive x axis on a y-down canvas.
    static constexpr qreal kPlateRadius = 0.26;
    static constexpr qreal kStrokeWidth = 0.075;
    static constexpr qreal kRingSweep = 4.869468613064179; // 279 degrees
    static constexpr qreal kDotRadius = 55.0 / 1024;

    struct Ring {
        qreal radius;
        qreal startAngle;
    };
    static constexpr Ring kRings[] = {
        {372.0 / 1024, -0.873}, // outer
        {252.0 / 1024, 0.698},  // middle
        {132.0 / 1024, 2.269},  // inner
    };
};
