// SPDX-License-Identifier: MIT
#include "SupportFields.h"

#include "services/account/JsonFields.h"

#include <cmath>

namespace SupportFields {

// Text and numbers differ on overflow: a number out of range throws, but text too large for 64
// bits gives 0. Text is trimmed first, so " 42 " gives 42, while "4.5" gives 0.
qint64 asInt(const QJsonValue &value)
{
    // A number no 64-bit integer can hold makes the record malformed.
    if (value.isDouble())
        return JsonFields::integerOf(value.toDouble(), QStringLiteral("number"));
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<QDateTime> asDate(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    // Fractional seconds are optional. "2024-05-01T10:00:00Z" is read as UTC; without the Z or an
    // offset the same text is taken as local time.
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString text(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return JsonFields::optionalString(json, key, fallback);
}

} // namespace SupportFields
