// SPDX-License-Identifier: MIT
#include "LocationCity.h"

#include "JsonFields.h"

using namespace JsonFields;

// Builds a city by handing each element of "servers" to LocationServer::fromJson() in array order;
// nothing is caught, so one malformed server fails the whole city, while a missing name or list
// only leaves it empty.
LocationCity LocationCity::fromJson(const QJsonObject &json)
{
    LocationCity city;
    city.name = optionalString(json, QStringLiteral("name"));
    for (const QJsonObject &server : optionalObjectList(json, QStringLiteral("servers")))
        city.servers.append(LocationServer::fromJson(server));
    // Accepted but not used; checked for type all the same.
    optionalNumber(json, QStringLiteral("node_count"));
    optionalNumber(json, QStringLiteral("best_score"));
    optionalString(json, QStringLiteral("traffic_log_status"));
    optionalNumber(json, QStringLiteral("traffic_log_max_retention_days"));
    return city;
}
