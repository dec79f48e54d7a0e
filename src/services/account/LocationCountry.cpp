// SPDX-License-Identifier: MIT
#include "LocationCountry.h"

#include "JsonFields.h"

using namespace JsonFields;

// Reads the catalogue from the outside in, countries to cities to servers, each level building its
// children through their own fromJson(), so an exception at any depth ends listFromJson() without
// a partial catalogue.
LocationCountry LocationCountry::fromJson(const QJsonObject &json)
{
    LocationCountry country;
    country.code = optionalString(json, QStringLiteral("code"));
    // A count of 12.9 is stored as 12; absent or null gives 0.
    country.nodeCount = static_cast<int>(optionalInteger(json, QStringLiteral("node_count")));
    country.bestScore = static_cast<int>(optionalInteger(json, QStringLiteral("best_score")));
    for (const QJsonObject &city : optionalObjectList(json, QStringLiteral("cities")))
        country.cities.append(LocationCity::fromJson(city));
    // Accepted but not used; checked for type all the same.
    optionalString(json, QStringLiteral("region"));
    optionalString(json, QStringLiteral("traffic_log_status"));
    optionalNumber(json, QStringLiteral("traffic_log_max_retention_days"));
    return country;
}

QList<LocationCountry> LocationCountry::listFromJson(const QJsonObject &response)
{
    QList<LocationCountry> countries;
    // The array's order is kept, and countries with the same code are neither merged nor dropped.
    for (const QJsonObject &country : optionalObjectList(response, QStringLiteral("countries")))
        countries.append(fromJson(country));
    return countries;
}
