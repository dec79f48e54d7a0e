// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// One bar of the usage series: when its interval starts ("ts", required,
// kept so the chart can tell the date of a bar) and its bytes.
struct UsagePoint {
    QDateTime ts;
    qint64 bytes = 0;

    static UsagePoint fromJson(const QJsonObject &json);
    bool operator==(const UsagePoint &other) const = default;
};

// The account's traffic in a period, from "/v1/me/usage".
struct UsageReport {
    QString period = QStringLiteral("7d");
    qint64 totalBytes = 0;
    // Bytes left of the quota; negative when there is no quota.
    qint64 quotaRemaining = -1;
    QString plan;
    QList<UsagePoint> series;

    // Every key has its default when absent or null; numbers are truncated.
    // A point without a parsable "ts" fails the whole report.
    static UsageReport fromJson(const QJsonObject &json);
    // What a failed load shows: no traffic, no quota, no points.
    static UsageReport empty(const QString &period);

    bool hasQuota() const { return quotaRemaining >= 0; }

    bool operator==(const UsageReport &other) const = default;
};
