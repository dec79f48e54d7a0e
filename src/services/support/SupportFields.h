// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The field conversions of the support endpoints.
namespace SupportFields {

// An integer as is, another number truncated toward zero, text parsed as a
// decimal integer (0 when it does not parse), anything else 0. A number
// outside the 64-bit range throws ResponseTypeException.
qint64 asInt(const QJsonValue &value);
// Only non-empty text, parsed as an ISO-8601 date and time; none otherwise.
std::optional<QDateTime> asDate(const QJsonValue &value);
// Text, or the fallback when absent or null; any other kind throws
// ResponseTypeException (the whole response then fails to parse).
QString text(const QJsonObject &json, const QString &key, const QString &fallback = {});

} // namespace SupportFields
