// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// Draws the flag of a UI language ("en", "ru", "zh", "fa", "kk") into a
// w × h canvas at the painter's origin; any other code gets a grey plate
// with the code's first letters.
class FlagPainter {
public:
    static void paint(QPainter &painter, const QSizeF &size, const QString &languageCode);

private:
    static void horizontalTricolour(QPainter &p, const QSizeF &size, const QColor &top, const QColor &middle,
                                    const QColor &bottom);
    static void unionJack(QPainter &p, const QSizeF &size);
    static void china(QPainter &p, const QSizeF &size);
    static void kazakhstan(QPainter &p, const QSizeF &size);
    static void fallback(QPainter &p, const QSizeF &size, const QString &code);
    static void star(QPainter &p, const QPointF &centre, qreal outerRadius, const QColor &color);
};
