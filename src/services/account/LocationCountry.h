// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCity.h"

#include <QList>

// One country of the location catalogue.
struct LocationCountry {
    // ISO code as the server sends it (either case).
    QString code;
    int nodeCount = 0;
    int bestScore = 0;
    QList<LocationCity> cities;

    // Strict typing as LocationServer::fromJson.
    static LocationCountry fromJson(const QJsonObject &json);
    // The catalogue under "countries" of a response; absent or null is empty.
    static QList<LocationCountry> listFromJson(const QJsonObject &response);

    bool operator==(const LocationCountry &) const = default;
};
