// SPDX-License-Identifier: MIT
#include "UsageFigures.h"

#include <algorithm>
#include <array>
#include <limits>

namespace UsageFigures {

// Computes the usage screen's texts, quota, bar geometry and server ranking from the arguments
// alone, with no state between calls. barRects() and slotAt() divide the width into the same equal
// slots, so a position found by one matches the bar placed by the other.
QString formatBytes(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    static const std::array<const char *, 5> Units{"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The second condition keeps the index inside the table, so larger values stay in TB. 1536 is
    // divided once to 1.5 and prints as "1.50 KB".
    while (value >= 1024 && unit + 1 < Units.size()) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

Quota quotaOf(const UsageReport &report)
{
    Quota quota;
    if (!report.hasQuota())
        return quota;
    quota.limited = true;
    qint64 limit = 0;
    // A sum too large for 64 bits is held at the maximum instead of overflowing, which is
    // undefined for signed integers. 90 used and 10 remaining give a limit of 100, a fraction of
    // 0.9 and a warning.
    if (__builtin_add_overflow(report.totalBytes, report.quotaRemaining, &limit))
        limit = std::numeric_limits<qint64>::max();
    quota.limit = limit;
    if (limit >= 1) {
        quota.fraction = std::clamp(static_cast<double>(report.totalBytes) / static_cast<double>(limit), 0.0, 1.0);
        quota.warning = quota.fraction >= 0.9;
    }
    return quota;
}

QList<QRectF> barRects(const QList<qint64> &values, const QSizeF &size)
{
    QList<QRectF> bars;
    if (values.isEmpty())
        return bars;
    const qint64 max = *std::max_element(values.begin(), values.end());
    // Also keeps the division by max below from dividing by zero.
    if (max <= 0)
        return bars;
    const qreal slot = size.width() / values.size();
    for (int i = 0; i < values.size(); ++i) {
        const qreal h = static_cast<qreal>(values[i]) / static_cast<qreal>(max) * size.height();
        // Days with no traffic still get a bar 1 unit tall.
        const qreal drawn = std::max<qreal>(h, 1.0);
        // With 7 values in a width of 70 a slot is 10 wide, and bar 2 runs from 21 to 29.
        bars.append(QRectF(i * slot + 0.1 * slot, size.height() - drawn, 0.8 * slot, drawn));
    }
    return bars;
}

int slotAt(int count, qreal width, qreal x)
{
    if (count <= 0 || width <= 0 || x < 0 || x >= width)
        return -1;
    // The cap covers rounding just below the right edge, where the quotient could reach count. For
    // 7 slots in 70, x = 25 gives slot 2.
    return std::min(count - 1, static_cast<int>(x / (width / count)));
}

QList<NodeRow> topNodes(const QList<UsageByNode> &rows)
{
    QList<UsageByNode> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const UsageByNode &a, const UsageByNode &b) { return a.totalBytes() > b.totalBytes(); });
    if (sorted.size() > 20)
        sorted.resize(20);
    QList<NodeRow> out;
    const qint64 first = sorted.isEmpty() ? 0 : sorted.first().totalBytes();
    for (const UsageByNode &row : sorted) {
        NodeRow node;
        node.nodeId = row.nodeId;
        node.label = row.hostname.isEmpty() ? row.nodeId : row.hostname;
        if (!row.region.isEmpty())
            node.label += QStringLiteral(" · ") + row.region;
        node.bytes = row.totalBytes();
        node.fraction = first > 0 ? std::clamp(static_cast<double>(node.bytes) / static_cast<double>(first), 0.0, 1.0)
                                  : 0.0;
        out.append(node);
    }
    return out;
}

} // namespace UsageFigures
