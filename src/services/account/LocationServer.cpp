// SPDX-License-Identifier: MIT
#include "LocationServer.h"

#include "JsonFields.h"

using namespace JsonFields;

// Maps one server record field by field, with absent or null values becoming empty text, 0 or
// false; the first wrong type throws before anything is returned, and a retention value in quotes,
// such as "30", does so even though the number itself is discarded.
LocationServer LocationServer::fromJson(const QJsonObject &json)
{
    LocationServer server;
    server.id = optionalString(json, QStringLiteral("id"));
    server.host = optionalString(json, QStringLiteral("host"));
    server.hostname = optionalString(json, QStringLiteral("hostname"));
    server.score = static_cast<int>(optionalInteger(json, QStringLiteral("score")));
    server.jurisdiction = optionalString(json, QStringLiteral("jurisdiction"));
    server.trafficLogEnabled = optionalBool(json, QStringLiteral("traffic_log_enabled"));
    // Accepted but not used; checked for type all the same.
    optionalNumber(json, QStringLiteral("traffic_log_retention_days"));
    return server;
}
