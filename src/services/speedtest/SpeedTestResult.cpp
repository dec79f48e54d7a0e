// SPDX-License-Identifier: MIT
#include "SpeedTestResult.h"

#include "services/account/OrderedJsonObject.h"

namespace {

const QString kTimestamp = QStringLiteral("timestamp");
const QString kServerLabel = QStringLiteral("server_label");
const QString kServerAddress = QStringLiteral("server_address");
const QByteArray kSample = QByteArrayLiteral("\"sample\"");

QDateTime parseTimestamp(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

} // namespace

QByteArray SpeedTestResult::toJson() const
{
    // Written without an offset: the history keeps wall-clock local times.
    const QDateTime local = timestamp.toLocalTime();
    const QString timestampText = QDateTime(local.date(), local.time()).toString(Qt::ISODateWithMs);

    OrderedJsonObject head;
    head.insert(kTimestamp, timestampText);
    head.insert(kServerLabel, serverLabel);
    head.insert(kServerAddress, serverAddress);
    // The sample is an ordered object of its own, so it is spliced in as text.
    QByteArray json = head.toJson();
    json.chop(1); // the closing brace
    json += ',' + kSample + ':' + sample.toJson() + '}';
    return json;
}

SpeedTestResult SpeedTestResult::fromJson(const QJsonObject &json, const QDateTime &now)
{
    SpeedTestResult result;
    result.timestamp = parseTimestamp(json.value(kTimestamp));
    if (!result.timestamp.isValid())
        result.timestamp = now;
    result.serverLabel = json.value(kServerLabel).toString();
    result.serverAddress = json.value(kServerAddress).toString();
    result.sample = SpeedTestSample::fromJson(json.value(QStringLiteral("sample")).toObject());
    return result;
}
