// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Typed reads of server JSON. A body that is not JSON throws
// ResponseFormatException; a present value of the wrong type, or a missing
// required one, throws ResponseTypeException. Absent and null read alike.
namespace JsonFields {

QJsonObject decodeObject(const QByteArray &body);

QString requiredString(const QJsonObject &json, const QString &key);
QString optionalString(const QJsonObject &json, const QString &key, const QString &fallback = {});
bool optionalBool(const QJsonObject &json, const QString &key, bool fallback = false);
// Numbers are truncated toward zero; one beyond the 64-bit range is of the
// wrong type.
qint64 optionalInteger(const QJsonObject &json, const QString &key, qint64 fallback = 0);
std::optional<double> optionalNumber(const QJsonObject &json, const QString &key);
double requiredNumber(const QJsonObject &json, const QString &key);
// A number truncated toward zero; none when that does not fit in 64 bits
// (or is not a number at all). The one conversion of a double to a 64-bit
// integer: casting one outside the range is undefined behaviour.
std::optional<qint64> truncatedInteger(double number);
// truncatedInteger() for the value of `key`; outside the range throws
// ResponseTypeException (the record is malformed).
qint64 integerOf(double number, const QString &key);
// A list of objects; absent or null gives an empty list.
QList<QJsonObject> optionalObjectList(const QJsonObject &json, const QString &key);

} // namespace JsonFields
