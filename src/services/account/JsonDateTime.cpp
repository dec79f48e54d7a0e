// SPDX-License-Identifier: MIT
#include "JsonDateTime.h"

#include "JsonFields.h"
#include "ResponseFormatException.h"

namespace JsonDateTime {

QDateTime parse(const QString &text, const QString &key)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw ResponseFormatException(QStringLiteral("\"%1\" is not an ISO-8601 date-time: %2").arg(key, text));
    return parsed;
}

QDateTime required(const QJsonObject &json, const QString &key)
{
    return parse(JsonFields::requiredString(json, key), key);
}

std::optional<QDateTime> optional(const QJsonObject &json, const QString &key)
{
    const QString text = JsonFields::optionalString(json, key);
    // A text of blanks is not empty here: it goes on to parse(), is trimmed to nothing there and
    // throws.
    if (text.isEmpty())
        return std::nullopt;
    return parse(text, key);
}

} // namespace JsonDateTime
