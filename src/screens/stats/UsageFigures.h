// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/UsageByNode.h"
#include "services/account/UsageReport.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The usage screen's arithmetic, kept apart from drawing so it can be
// tested on its own.
namespace UsageFigures {

// "0 B" below one byte; otherwise the value in B, KB, MB, GB or TB (1024
// steps, TB the last), with no decimals from 100, one from 10, else two:
// 512 B, 1.50 KB, 10.0 MB, 5120 TB.
QString formatBytes(qint64 bytes);

struct Quota {
    bool limited = false; // the report has a quota
    qint64 limit = 0;     // used + remaining
    double fraction = 0;  // used / limit, within 0..1; 0 below a 1-byte limit
    bool warning = false; // 90 % or more of a quota of at least 1 byte
};
Quota quotaOf(const UsageReport &report);

// The bars of the chart in a box of `size`: slot s = width / n; bar i from
// i·s + 0.1·s, 0.8·s wide, bytes / max of the height and at least 1 tall,
// standing on the bottom edge. None when the largest value is 0 or less.
QList<QRectF> barRects(const QList<qint64> &values, const QSizeF &size);
// The slot under x (-1 outside, or without values).
int slotAt(int count, qreal width, qreal x);

struct NodeRow {
    QString nodeId;
    QString label;       // hostname (else the node id), then " · " and the region
    qint64 bytes = 0;    // up + down
    double fraction = 0; // bytes / the first row's bytes, within 0..1

    bool operator==(const NodeRow &) const = default;
};
// Highest total first, at most the first 20.
QList<NodeRow> topNodes(const QList<UsageByNode> &rows);

} // namespace UsageFigures
