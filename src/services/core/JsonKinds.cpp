// SPDX-License-Identifier: MIT
#include "JsonKinds.h"

#include <cmath>

namespace JsonKinds {

// Reads JSON members by kind without converting, so text such as "5" never passes for a number.
// The three optional readers share one pattern: look up the key, treat undefined and null as
// absent, then check the kind before taking the value.
bool isInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The bound is 2^53: up to it a double holds every integer exactly, which keeps the cast to
    // qint64 in optionalInteger exact. 3.0 passes, 3.5 does not.
    return std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= 9.007199254740992e15;
}

MaybeInt optionalInteger(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::optional<qint64>{};
    if (!isInteger(v))
        return std::nullopt;
    return std::optional<qint64>{static_cast<qint64>(v.toDouble())};
}

MaybeBool optionalBool(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::optional<bool>{};
    if (!v.isBool())
        return std::nullopt;
    return std::optional<bool>{v.toBool()};
}

MaybeString optionalString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::optional<QString>{};
    if (!v.isString())
        return std::nullopt;
    return std::optional<QString>{v.toString()};
}

} // namespace JsonKinds
