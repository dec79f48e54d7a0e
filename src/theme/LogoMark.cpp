// SPDX-License-Identifier: MIT
#include "LogoMark.h"

#include "LabyrinthPainter.h"

#include <algorithm>

// Shows the logo as a Qt Quick item; the size property sets only the implicit size, while the
// drawing follows the item's actual width and height.
LogoMark::LogoMark(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(m_side, m_side);
    setAntialiasing(true);
}

void LogoMark::setSide(qreal side)
{
    if (qFuzzyCompare(side, m_side))
        return;
    m_side = side;
    setImplicitSize(side, side);
    emit sideChanged();
}

void LogoMark::paint(QPainter *painter)
{
    LabyrinthPainter::paint(*painter, std::min(width(), height()));
}
