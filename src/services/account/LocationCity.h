// SPDX-License-Identifier: MIT
#pragma once

#include "LocationServer.h"

#include <QList>

// One city of the location catalogue with its servers in server order.
struct LocationCity {
    QString name;
    QList<LocationServer> servers;

    // Strict typing as LocationServer::fromJson.
    static LocationCity fromJson(const QJsonObject &json);

    bool operator==(const LocationCity &) const = default;
};
