// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The measured values of one run; a failed run has all numbers 0 and the
// failure in `error`.
struct SpeedTestSample {
    double downloadMbps = 0.0;
    double downloadPeakMbps = 0.0;
    double uploadMbps = 0.0;
    double uploadPeakMbps = 0.0;
    double latencyMs = 0.0;
    double jitterMs = 0.0;
    std::optional<QString> error;

    static SpeedTestSample failure(const QString &error);

    // Compact JSON with the six numbers in field order, then "error" only
    // when there is one.
    QByteArray toJson() const;
    // Any JSON number is read as a double; missing or null numbers are 0 and
    // "error" is a string or absent.
    static SpeedTestSample fromJson(const QJsonObject &json);

    bool operator==(const SpeedTestSample &) const = default;
};
