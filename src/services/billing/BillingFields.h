// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Dates of the billing answers, read strictly: a value of the wrong JSON
// type throws ResponseTypeException, a required date that does not parse
// throws ResponseFormatException.
namespace BillingFields {

// An ISO-8601 date-time text that must be present and parse.
QDateTime requiredTime(const QJsonObject &json, const QString &key);
// Absent or null: none. A value that is not text throws; a text that does
// not parse gives none when lenient and ResponseFormatException otherwise.
std::optional<QDateTime> optionalTime(const QJsonObject &json, const QString &key, bool lenient = false);

} // namespace BillingFields
