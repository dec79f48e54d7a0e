// SPDX-License-Identifier: MIT
#include "LabyrinthPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// Paints the logo in layers: the plate, then the rings listed in kRings, then the dot. Every
// measure is a fraction of the side, so the proportions hold at any size.
void LabyrinthPainter::paint(QPainter &painter, qreal side)
{
    const QColor plate(0x1A, 0x1A, 0x2E);
    const QColor green(0x00, 0xE6, 0x76);
    const QPointF centre(side / 2, side / 2);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(0, 0, side, side), kPlateRadius * side, kPlateRadius * side);

    // QPainter counts angles in degrees counter-clockwise on screen, so a
    // clockwise angle and sweep change sign.
    painter.setBrush(Qt::NoBrush);
    // Round caps reach past both ends of an arc, so the visible gap is narrower than the 81
    // degrees left by the sweep.
    painter.setPen(QPen(green, kStrokeWidth * side, Qt::SolidLine, Qt::RoundCap));
    for (const Ring &ring : kRings) {
        const qreal r = ring.radius * side;
        const QRectF bounds(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPainterPath arc;
        // Without this move, arcTo would draw a line from (0, 0) to the arc. The outer ring's
        // -0.873 becomes about +50 degrees, at the upper right.
        arc.arcMoveTo(bounds, -qRadiansToDegrees(ring.startAngle));
        arc.arcTo(bounds, -qRadiansToDegrees(ring.startAngle), -qRadiansToDegrees(kRingSweep));
        painter.drawPath(arc);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawEllipse(centre, kDotRadius * side, kDotRadius * side);
    painter.restore();
}
