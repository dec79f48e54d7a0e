// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A signed-in session of the account, as "/v1/me/sessions" lists it.
struct DeviceSession {
    QString id;
    QString deviceLabel;
    QString ipAddress;
    QString userAgent;
    QDateTime createdAt;
    std::optional<QDateTime> lastUsedAt;

    // "id", "created_at" and "expires_at" (checked, not kept) are required;
    // the texts read absent or null as ""; "last_used_at" absent, null or ""
    // is none. A time that does not parse throws, failing the whole list.
    static DeviceSession fromJson(const QJsonObject &json);
    // The time its age is told from: the last use, else the creation.
    QDateTime ageFrom() const { return lastUsedAt.value_or(createdAt); }

    bool operator==(const DeviceSession &other) const = default;
};
