// SPDX-License-Identifier: MIT
#include "FlagPainter.h"

#include "ThemeData.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// Picks a drawing routine by language code and paints the flag from plain shapes, placed in
// fractions of the given size so that they fit any canvas. The entry point saves the painter and
// turns antialiasing on; the routines then change pen and brush freely and rely on its restore.
// Each flag starts by filling the whole canvas and layers its details on top, so the order of
// calls decides what stays visible. Codes must match exactly: "EN" or "en-GB" gets the fallback
// plate.
void FlagPainter::paint(QPainter &painter, const QSizeF &size, const QString &languageCode)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (languageCode == QLatin1String("ru"))
        horizontalTricolour(painter, size, Qt::white, QColor(0x00, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E));
    else if (languageCode == QLatin1String("fa"))
        horizontalTricolour(painter, size, QColor(0x23, 0x9F, 0x40), Qt::white, QColor(0xDA, 0x00, 0x00));
    else if (languageCode == QLatin1String("en"))
        unionJack(painter, size);
    else if (languageCode == QLatin1String("zh"))
        china(painter, size);
    else if (languageCode == QLatin1String("kk"))
        kazakhstan(painter, size);
    else
        fallback(painter, size, languageCode);
    painter.restore();
}

void FlagPainter::horizontalTricolour(QPainter &p, const QSizeF &size, const QColor &top, const QColor &middle,
                                      const QColor &bottom)
{
    // Each stripe runs to the bottom edge and the next one covers it, so the
    // anti-aliased seams blend two colours and never show through.
    const qreal w = size.width();
    const qreal h = size.height();
    p.fillRect(QRectF(0, 0, w, h), top);
    // With h = 18 the stripes start at 0, 6 and 12 and are 18, 12 and 6 high before being covered.
    p.fillRect(QRectF(0, h / 3, w, h - h / 3), middle);
    p.fillRect(QRectF(0, 2 * h / 3, w, h - 2 * h / 3), bottom);
}

void FlagPainter::unionJack(QPainter &p, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor red(0xC8, 0x10, 0x2E);
    p.fillRect(QRectF(0, 0, w, h), QColor(0x01, 0x21, 0x69));

    // Flat caps end the lines at the canvas corners. The pen left behind does no harm to the bars
    // below, as fillRect ignores it.
    const auto diagonals = [&](const QColor &color, qreal width) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(0, 0), QPointF(w, h));
        p.drawLine(QPointF(w, 0), QPointF(0, h));
    };
    // White goes first at twice the red width, which leaves a white edge of 0.05 h on both sides
    // of each red diagonal.
    diagonals(Qt::white, 0.2 * h);
    diagonals(red, 0.1 * h);

    // Both white bars come before both red ones, or the second white bar would cut through the red
    // cross. Every bar is centred: 0.42 + 0.16 / 2 and 0.45 + 0.10 / 2 both give 0.5 of the width.
    p.fillRect(QRectF(0.42 * w, 0, 0.16 * w, h), Qt::white);
    p.fillRect(QRectF(0, 0.37 * h, w, 0.26 * h), Qt::white);
    p.fillRect(QRectF(0.45 * w, 0, 0.10 * w, h), red);
    p.fillRect(QRectF(0, 0.42 * h, w, 0.16 * h), red);
}

void FlagPainter::china(QPainter &p, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor yellow(0xFF, 0xDE, 0x00);
    p.fillRect(QRectF(0, 0, w, h), QColor(0xDE, 0x29, 0x10));
    // Radii depend on the height alone, while the centres follow both sides. On 28 × 19.6 this
    // star sits at (4.76, 4.9) with a radius of about 3.5.
    star(p, QPointF(0.17 * w, 0.25 * h), 0.18 * h, yellow);
    for (const QPointF &at : {QPointF(0.35, 0.10), QPointF(0.42, 0.22), QPointF(0.42, 0.40), QPointF(0.35, 0.52)})
        star(p, QPointF(at.x() * w, at.y() * h), 0.06 * h, yellow);
}

void FlagPainter::kazakhstan(QPainter &p, const QSizeF &size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor gold(0xFE, 0xC5, 0x0C);
    p.fillRect(QRectF(0, 0, w, h), QColor(0x00, 0xAF, 0xCA));

    const QPointF centre(0.5 * w, 0.45 * h);
    const qreal radius = 0.16 * h;
    // Without this the disc would also be outlined with the painter's current pen.
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawEllipse(centre, radius, radius);

    p.setPen(QPen(gold, 0.03 * h, Qt::SolidLine, Qt::FlatCap));
    // Sixteen rays, 22.5 degrees apart, make one full turn. With h = 100 the disc's radius is 16
    // and each ray runs from 19.2 to 27.2, which leaves a gap around the disc.
    for (int i = 0; i < 16; ++i) {
        const qreal angle = M_PI * i / 8;
        const QPointF direction(qCos(angle), qSin(angle));
        p.drawLine(centre + direction * radius * 1.2, centre + direction * radius * 1.7);
    }
}

void FlagPainter::fallback(QPainter &p, const QSizeF &size, const QString &code)
{
    const qreal w = size.width();
    const qreal h = size.height();
    p.fillRect(QRectF(0, 0, w, h), QColor(0x64, 0x74, 0x8B));

    // An empty code still gets a visible label, and "pt-BR" becomes "PT".
    const QString label = code.isEmpty() ? QStringLiteral("?") : code.left(2).toUpper();
    // Fonts take whole pixel sizes: lay the text out at a large size and
    // scale it down, so the letters stand exactly half the flag's height.
    constexpr int kReferencePixels = 100;
    // For h = 20 the scale is 0.1, which brings the 100 pixel font down to 10.
    const qreal scale = 0.5 * h / kReferencePixels;
    QFont font(QString::fromLatin1(ThemeMetrics::kFontFamily));
    font.setPixelSize(kReferencePixels);
    font.setWeight(QFont::DemiBold);
    p.save();
    p.scale(scale, scale);
    p.setFont(font);
    p.setPen(Qt::white);
    // Dividing by the scale cancels the painter's scaling: a height of 20 becomes 200 units and
    // lands on 20 again, so the label is centred on the whole canvas.
    p.drawText(QRectF(0, 0, w / scale, h / scale), Qt::AlignCenter, label);
    p.restore();
}

// A five-pointed star, first point straight up: outer points at r and inner
// ones at 0.382 r, alternating every 36 degrees.
void FlagPainter::star(QPainter &p, const QPointF &centre, qreal outerRadius, const QColor &color)
{
    QPainterPath path;
    for (int i = 0; i < 5; ++i) {
        // With y growing downwards, taking off a quarter turn puts the first point at the top.
        const qreal outerAngle = 2 * M_PI * i / 5 - M_PI / 2;
        const qreal innerAngle = outerAngle + M_PI / 5;
        const QPointF outer = centre + QPointF(qCos(outerAngle), qSin(outerAngle)) * outerRadius;
        const QPointF inner = centre + QPointF(qCos(innerAngle), qSin(innerAngle)) * outerRadius * 0.382;
        if (i == 0)
            path.moveTo(outer);
        else
            path.lineTo(outer);
        path.lineTo(inner);
    }
    path.closeSubpath();
    p.fillPath(path, color);
}
