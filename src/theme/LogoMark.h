// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The product's logo mark, drawn by LabyrinthPainter: `LogoMark { size: 64 }`.
// It has no state of its own that would call for a redraw.
class LogoMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The side of the square; also the item's implicit width and height.
    Q_PROPERTY(qreal size READ side WRITE setSide NOTIFY sideChanged)

public:
    static constexpr qreal kDefaultSide = 48;

    explicit LogoMark(QQuickItem *parent = nullptr);

    qreal side() const { return m_side; }
    void setSide(qreal side);

    // Draws into the largest square that fits the item, at its top left.
    void paint(QPainter *painter) override;

signals:
    void sideChanged();

private:
    qreal m_side = kDefaultSide;
};
