// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>

// One exit server of the location catalogue.
struct LocationServer {
    QString id;
    // "address:port", the same form as a tunnel configuration's server.
    QString host;
    QString hostname;
    // 70 and above is good, 50 to 69 fair, below 50 poor.
    int score = 0;
    QString jurisdiction;
    bool trafficLogEnabled = false;

    // Strict: every key, used or not, must have its type or be absent/null
    // (ResponseTypeException otherwise). Fractions are truncated.
    static LocationServer fromJson(const QJsonObject &json);

    bool operator==(const LocationServer &) const = default;
};
