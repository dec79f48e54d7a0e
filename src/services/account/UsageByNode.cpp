// SPDX-License-Identifier: MIT
#include "UsageByNode.h"

#include "JsonDateTime.h"
#include "JsonFields.h"

#include <limits>

// Reads one traffic row and adds up its two directions. Keys that are not kept are still read, so
// a wrong type in them rejects the row.
UsageByNode UsageByNode::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    UsageByNode row;
    row.nodeId = optionalString(json, QStringLiteral("node_id"));
    row.hostname = optionalString(json, QStringLiteral("hostname"));
    row.region = optionalString(json, QStringLiteral("region"));
    row.bytesUp = optionalInteger(json, QStringLiteral("bytes_up"));
    row.bytesDown = optionalInteger(json, QStringLiteral("bytes_down"));
    optionalNumber(json, QStringLiteral("connections"));
    JsonDateTime::optional(json, QStringLiteral("last_seen"));
    return row;
}

qint64 UsageByNode::totalBytes() const
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(bytesUp, bytesDown, &sum))
        return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of one tells which
    // limit was passed: the largest qint64 plus 1 stays at the largest.
    return bytesUp > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
