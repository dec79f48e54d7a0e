// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The daily traffic bars (UsageFigures::barRects), in `color`, with the
// bar at `highlighted` drawn in `highlightColor`. Repaints when the values,
// the colours or the highlight change.
class UsageBarChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY colorChanged)
    Q_PROPERTY(int highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)
    Q_PROPERTY(int count READ count NOTIFY valuesChanged)

public:
    explicit UsageBarChart(QQuickItem *parent = nullptr);

    QVariantList values() const { return m_values; }
    void setValues(const QVariantList &values);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);
    int count() const { return static_cast<int>(m_values.size()); }

    // The bar slot under x in item coordinates; -1 outside.
    Q_INVOKABLE int slotAt(qreal x) const;
    // The centre of a bar's slot and the top of its bar, for a tooltip.
    Q_INVOKABLE QPointF barTop(int index) const;

    void paint(QPainter *painter) override;

signals:
    void valuesChanged();
    void colorChanged();
    void highlightedChanged();

private:
    QList<qint64> bytes() const;

    QVariantList m_values;
    QColor m_color;
    QColor m_highlightColor;
    int m_highlighted = -1;
};
