// SPDX-License-Identifier: MIT
#include "JsonFields.h"

#include "ResponseFormatException.h"
#include "ResponseTypeException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace JsonFields {

namespace {

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw ResponseTypeException(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected)));
}

// QJsonObject::value() returns an Undefined value for a missing key, which isNull() does not
// report, so both tests are needed.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonObject decodeObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ResponseFormatException(error.errorString());
    // Valid JSON with an array at the top, such as [], gets this far and counts as a type error,
    // not a format error.
    if (!document.isObject())
        throw ResponseTypeException(QStringLiteral("response is not a JSON object"));
    return document.object();
}

QString requiredString(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // Undefined and null are not strings either, so this one test also rejects a missing key.
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

QString optionalString(const QJsonObject &json, const QString &key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return fallback;
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

bool optionalBool(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return fallback;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

qint64 optionalInteger(const QJsonObject &json, const QString &key, qint64 fallback)
{
    // Absence is settled before the conversion, so the fallback is returned as given, without
    // truncation or a range check.
    const std::optional<double> number = optionalNumber(json, key);
    if (!number)
        return fallback;
    return integerOf(*number, key);
}

qint64 integerOf(double number, const QString &key)
{
    const std::optional<qint64> integer = truncatedInteger(number);
    if (!integer)
        wrongType(key, "a number within the 64-bit range");
    return *integer;
}

std::optional<qint64> truncatedInteger(double number)
{
    // Truncation gives 3 for 3.9 and -3 for -3.9. The range test below is negated as a whole
    // because comparisons with NaN are false: NaN then fails it and gives none. The lower bound,
    // -2^63, is itself accepted.
    const double truncated = std::trunc(number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

std::optional<double> optionalNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

double requiredNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

QList<QJsonObject> optionalObjectList(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return {};
    if (!value.isArray())
        wrongType(key, "a list");
    QList<QJsonObject> objects;
    const QJsonArray elementArray = value.toArray();
    for (const QJsonValue &element : elementArray) {
        if (!element.isObject())
            wrongType(key, "a list of objects");
        objects.append(element.toObject());
    }
    return objects;
}

} // namespace JsonFields
