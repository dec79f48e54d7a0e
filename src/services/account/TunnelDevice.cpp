// SPDX-License-Identifier: MIT
#include "TunnelDevice.h"

#include "JsonDateTime.h"
#include "JsonFields.h"

// Builds a device from one JSON object, reading its fields in turn; the first read that throws
// ends the call without a partial device.
TunnelDevice TunnelDevice::fromJson(const QJsonObject &json)
{
    TunnelDevice device;
    device.id = JsonFields::requiredString(json, QStringLiteral("id"));
    device.name = JsonFields::optionalString(json, QStringLiteral("name"));
    device.lastSeen = JsonDateTime::required(json, QStringLiteral("last_seen"));
    JsonDateTime::required(json, QStringLiteral("created_at"));
    return device;
}
