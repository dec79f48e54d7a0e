// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>

// One server's share of the account's traffic, a row of
// "/v1/me/usage/by-node".
struct UsageByNode {
    QString nodeId;
    QString hostname;
    QString region;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;

    // Every key has its default when absent or null. "connections" must be
    // a number when present and "last_seen", when present and not empty, a
    // parsable time; neither is kept.
    static UsageByNode fromJson(const QJsonObject &json);

    // Up plus down, held at the 64-bit limits rather than overflowing.
    qint64 totalBytes() const;

    bool operator==(const UsageByNode &other) const = default;
};
