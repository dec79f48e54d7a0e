// SPDX-License-Identifier: MIT
#include "QrLoginStart.h"

#include "JsonFields.h"
#include "ResponseTypeException.h"

// Reads the offer and throws on a field of the wrong shape; an expiry of 1700000000.9 becomes
// 2023-11-14 22:13:20 UTC.
QrLoginStart QrLoginStart::fromJson(const QJsonObject &json)
{
    QrLoginStart start;
    start.nonce = JsonFields::requiredString(json, QStringLiteral("nonce"));
    const std::optional<qint64> seconds =
        JsonFields::truncatedInteger(JsonFields::requiredNumber(json, QStringLiteral("expires_at")));
    if (!seconds)
        throw ResponseTypeException(QStringLiteral("\"expires_at\" must be a number within the 64-bit range"));
    start.expiresAt = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    // The result is dropped on purpose: the call is here only to check the type.
    JsonFields::optionalNumber(json, QStringLiteral("ttl_seconds"));
    return start;
}
