// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Writing compact JSON text piece by piece, for records whose keys keep a
// fixed order (QJsonObject sorts them) and for lists long enough that
// building QJsonObjects first would cost. Strings are escaped as
// QJsonDocument escapes them; numbers, arrays and objects are written by
// QJsonDocument itself.
namespace JsonText {

// Appends value as a JSON string literal.
void appendString(QByteArray &out, const QString &value);
// Appends any JSON value.
void appendValue(QByteArray &out, const QJsonValue &value);
// Appends "key": before a value; a comma first unless first is set (which
// is then cleared).
void appendKey(QByteArray &out, QLatin1String key, bool &first);

} // namespace JsonText
