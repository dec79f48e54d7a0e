// SPDX-License-Identifier: MIT
#include "QrLoginStart.h"

#include "JsonFields.h"

#include <cmath>

QrLoginStart QrLoginStart::fromJson(const QJsonObject &json)
{
    QrLoginStart start;
    start.nonce = JsonFields::requiredString(json, QStringLiteral("nonce"));
    const auto seconds = static_cast<qint64>(std::trunc(JsonFields::requiredNumber(json, QStringLiteral("expires_at"))));
    start.expiresAt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    JsonFields::optionalNumber(json, QStringLiteral("ttl_seconds"));
    return start;
}
