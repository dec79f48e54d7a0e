// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// ISO-8601 date-times in server JSON, read strictly: a required one that is
// missing, null or not a string throws ResponseTypeException; a text that
// does not parse throws ResponseFormatException, so a list holding it fails
// as a whole.
namespace JsonDateTime {

QDateTime required(const QJsonObject &json, const QString &key);
// Absent, null or "" give none; any other value must be a parsable text.
std::optional<QDateTime> optional(const QJsonObject &json, const QString &key);
// The text's time; ResponseFormatException naming the key when it does not
// parse.
QDateTime parse(const QString &text, const QString &key);

} // namespace JsonDateTime
