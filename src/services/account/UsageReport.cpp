// SPDX-License-Identifier: MIT
#include "UsageReport.h"

#include "JsonDateTime.h"
#include "JsonFields.h"

// Parses a traffic report and its series of points, kept in the order received. An exception from
// one point passes through the report's parser, so no partial report is returned.
UsagePoint UsagePoint::fromJson(const QJsonObject &json)
{
    UsagePoint point;
    point.ts = JsonDateTime::required(json, QStringLiteral("ts"));
    point.bytes = JsonFields::optionalInteger(json, QStringLiteral("bytes"));
    return point;
}

UsageReport UsageReport::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    UsageReport report;
    report.period = optionalString(json, QStringLiteral("period"), QStringLiteral("7d"));
    report.totalBytes = optionalInteger(json, QStringLiteral("total_bytes"));
    // The default is -1, not 0, because hasQuota() takes 0 as a quota that is used up.
    report.quotaRemaining = optionalInteger(json, QStringLiteral("quota_remaining"), -1);
    report.plan = optionalString(json, QStringLiteral("plan"));
    for (const QJsonObject &point : optionalObjectList(json, QStringLiteral("series")))
        report.series.append(UsagePoint::fromJson(point));
    return report;
}

// Only the period is set; the member defaults supply the rest, including the -1 that makes
// hasQuota() false.
UsageReport UsageReport::empty(const QString &period)
{
    UsageReport report;
    report.period = period;
    return report;
}
