// SPDX-License-Identifier: MIT
#include "BillingFields.h"

#include "services/account/JsonFields.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"

namespace {

// Reads ISO dates out of billing JSON for the record types. Both public functions fetch the text
// themselves and share parse, which tries the format with milliseconds first and then the plain
// one. They differ in what a missing or unreadable date does.
std::optional<QDateTime> parse(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

namespace BillingFields {

QDateTime requiredTime(const QJsonObject &json, const QString &key)
{
    const QString text = JsonFields::requiredString(json, key);
    const std::optional<QDateTime> parsed = parse(text);
    // The message quotes at most 64 characters, so a huge value cannot flood the log.
    if (!parsed)
        throw ResponseFormatException(QStringLiteral("%1 is not a date: %2").arg(key, text.left(64)));
    return *parsed;
}

std::optional<QDateTime> optionalTime(const QJsonObject &json, const QString &key, bool lenient)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ResponseTypeException(QStringLiteral("%1 is not a string").arg(key));
    // Only absent and null count as no date; an empty text gets here, fails to parse and throws
    // unless lenient is set.
    std::optional<QDateTime> parsed = parse(value.toString());
    if (!parsed && !lenient)
        throw ResponseFormatException(QStringLiteral("%1 is not a date: %2").arg(key, value.toString().left(64)));
    return parsed;
}

} // namespace BillingFields
