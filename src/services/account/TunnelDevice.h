// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A machine that connected through the tunnel, as "/v1/me/devices" lists it.
struct TunnelDevice {
    QString id;
    QString name; // "" when the server knows none
    QDateTime lastSeen;

    // "id" and "last_seen" are required, and so is "created_at" (checked,
    // not kept); "name" absent or null reads as "". A missing key or a time
    // that does not parse throws (see JsonDateTime), failing the whole list.
    static TunnelDevice fromJson(const QJsonObject &json);

    bool operator==(const TunnelDevice &other) const = default;
};
