// SPDX-License-Identifier: MIT
#include "UsageBarChart.h"

#include "UsageFigures.h"
#include "services/account/JsonFields.h"

#include <QPainter>
#include <QPainterPath>

// Draws the values as bars and answers lookups by position or index. paint() and barTop() take
// their rectangles from the same function with the same input, so a tooltip lines up with the
// drawn bar. A setter given the current value returns early, without a signal or a repaint.
UsageBarChart::UsageBarChart(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void UsageBarChart::setValues(const QVariantList &values)
{
    if (values == m_values)
        return;
    m_values = values;
    // Done before valuesChanged, so its handlers do not meet an index past the end. Going from 7
    // values to 5 resets a highlight at 5 but keeps one at 4.
    if (m_highlighted >= count())
        setHighlighted(-1);
    emit valuesChanged();
    update();
}

void UsageBarChart::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void UsageBarChart::setHighlightColor(const QColor &color)
{
    if (color == m_highlightColor)
        return;
    m_highlightColor = color;
    emit colorChanged();
    update();
}

void UsageBarChart::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    emit highlightedChanged();
    update();
}

QList<qint64> UsageBarChart::bytes() const
{
    QList<qint64> out;
    out.reserve(m_values.size());
    // A value that cannot be converted becomes 0 instead of being skipped, which keeps bar indexes
    // equal to value indexes.
    for (const QVariant &value : m_values)
        out.append(JsonFields::truncatedInteger(value.toDouble()).value_or(0));
    return out;
}

int UsageBarChart::slotAt(qreal x) const
{
    return UsageFigures::slotAt(count(), width(), x);
}

QPointF UsageBarChart::barTop(int index) const
{
    const QList<QRectF> bars = UsageFigures::barRects(bytes(), size());
    // Checked against the bars, not count(): there are none when no value is above 0, even for an
    // index that has a value.
    if (index < 0 || index >= bars.size())
        return {};
    return {bars[index].center().x(), bars[index].top()};
}

void UsageBarChart::paint(QPainter *painter)
{
    const QList<QRectF> bars = UsageFigures::barRects(bytes(), size());
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < bars.size(); ++i) {
        // Until a highlight colour is set it is invalid, and the highlighted bar keeps the normal
        // colour.
        painter->setBrush(i == m_highlighted && m_highlightColor.isValid() ? m_highlightColor : m_color);
        painter->drawRoundedRect(bars[i], 2, 2);
    }
}
