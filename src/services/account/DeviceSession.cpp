// SPDX-License-Identifier: MIT
#include "DeviceSession.h"

#include "JsonDateTime.h"
#include "JsonFields.h"

// Converts a session between the server's JSON and the map handed to QML. Reading goes through the
// JsonFields and JsonDateTime helpers, and the expiry is parsed just for its check. Writing adds
// ageFrom, which is worked out from the two stored times at the moment of the call.
DeviceSession DeviceSession::fromJson(const QJsonObject &json)
{
    DeviceSession session;
    session.id = JsonFields::requiredString(json, QStringLiteral("id"));
    session.deviceLabel = JsonFields::optionalString(json, QStringLiteral("device_label"));
    session.ipAddress = JsonFields::optionalString(json, QStringLiteral("ip_address"));
    session.userAgent = JsonFields::optionalString(json, QStringLiteral("user_agent"));
    // Being required, it gives ageFrom() a date to fall back on when the session has no last use.
    session.createdAt = JsonDateTime::required(json, QStringLiteral("created_at"));
    session.lastUsedAt = JsonDateTime::optional(json, QStringLiteral("last_used_at"));
    JsonDateTime::required(json, QStringLiteral("expires_at"));
    return session;
}
