// SPDX-License-Identifier: MIT
#include "PolicyFields.h"

#include "LiteralJson.h"
#include "services/account/JsonFields.h"
#include "services/account/ResponseTypeException.h"

#include <cmath>

namespace PolicyFields {

namespace {

// Reads typed members from a parsed status map, with one pattern throughout: look the key up,
// treat absent and null alike, then check the exact stored type before converting. The check comes
// first because QVariant would otherwise convert silently, for example the text "1" to a number.
// Each refusal ends in one helper that throws, so no reader continues with a wrong value.
[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw ResponseTypeException(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected)));
}

} // namespace

QString string(const QVariantMap &json, const QString &key, const QString &fallback)
{
    const QVariant value = json.value(key);
    if (LiteralJson::isNull(value))
        return fallback;
    if (value.typeId() != QMetaType::QString)
        wrongType(key, "a string");
    return value.toString();
}

bool boolean(const QVariantMap &json, const QString &key, bool fallback)
{
    // Only absence gives the fallback; an explicit false is kept even when the fallback is true.
    return optionalBoolean(json, key).value_or(fallback);
}

std::optional<bool> optionalBoolean(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (LiteralJson::isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::Bool)
        wrongType(key, "a boolean");
    return value.toBool();
}

qint64 integer(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (LiteralJson::isNull(value))
        return 0;
    if (!LiteralJson::isIntegerLiteral(value))
        wrongType(key, "an integer");
    return value.toLongLong();
}

qint64 truncatedNumber(const QVariantMap &json, const QString &key)
{
    const QVariant value = json.value(key);
    if (LiteralJson::isNull(value))
        return 0;
    // Integer literals skip the double path, which would lose digits above 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (LiteralJson::isIntegerLiteral(value))
        return value.toLongLong();
    if (!LiteralJson::isNumber(value))
        wrongType(key, "a number");
    return JsonFields::integerOf(value.toDouble(), key);
}

} // namespace PolicyFields
