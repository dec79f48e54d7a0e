// SPDX-License-Identifier: MIT
#include "SupportFields.h"

#include "services/account/JsonFields.h"

#include <cmath>

namespace SupportFields {

qint64 asInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double truncated = std::trunc(value.toDouble());
        return std::fabs(truncated) < 9.2e18 ? static_cast<qint64>(truncated) : 0;
    }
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
