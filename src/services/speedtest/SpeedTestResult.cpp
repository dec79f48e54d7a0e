// SPDX-License-Identifier: MIT
#include "SpeedTestResult.h"

#include "services/speedtest/SpeedTestJsonText.h"

namespace {

// Converts a run's result to and from the JSON object kept in the history. Writing and reading
// share the keys below, and the nested sample is left to SpeedTestSample.
constexpr QLatin1StringView kTimestamp("timestamp");
constexpr QLatin1StringView kServerLabel("server_label");
constexpr QLatin1StringView kServerAddress("server_address");
constexpr QLatin1StringView kSample("sample");

QDateTime parseTimestamp(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    // Text with a zone, such as a trailing Z, is shifted to local time; text without one, as
    // toJson() writes it, is already read as local. An invalid value tells fromJson() to use
    // `now`.
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

} // namespace

QByteArray SpeedTestResult::toJson() const
{
    // Written without an offset: the history keeps wall-clock local times.
    const QDateTime local = timestamp.toLocalTime();
    // On a machine two hours ahead of UTC, 12:30 UTC becomes 14:30:00.000 with no suffix.
    const QString timestampText = QDateTime(local.date(), local.time()).toString(Qt::ISODateWithMs);

    using namespace SpeedTestJsonText;
    return object({member(kTimestamp, value(timestampText)), member(kServerLabel, value(serverLabel)),
                   member(kServerAddress, value(serverAddress)), member(kSample, sample.toJson())});
}

SpeedTestResult SpeedTestResult::fromJson(const QJsonObject &json, const QDateTime &now)
{
    SpeedTestResult result;
    result.timestamp = parseTimestamp(json.value(kTimestamp));
    if (!result.timestamp.isValid())
        result.timestamp = now;
    result.serverLabel = json.value(kServerLabel).toString();
    result.serverAddress = json.value(kServerAddress).toString();
    result.sample = SpeedTestSample::fromJson(json.value(kSample).toObject());
    return result;
}
