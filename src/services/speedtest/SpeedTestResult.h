// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestSample.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One measurement of one server, as the history stores it.
struct SpeedTestResult {
    QDateTime timestamp;   // when the run finished, local time
    QString serverLabel;   // the server's host
    QString serverAddress; // host and port as configured
    SpeedTestSample sample;

    // Compact JSON: "timestamp" (ISO-8601 local time without a zone),
    // "server_label", "server_address", "sample", in that order.
    QByteArray toJson() const;
    // A missing or unreadable timestamp becomes `now`; missing texts are
    // empty and a missing sample has all numbers 0 and no error.
    static SpeedTestResult fromJson(const QJsonObject &json, const QDateTime &now = QDateTime::currentDateTime());

    bool operator==(const SpeedTestResult &) const = default;
};
