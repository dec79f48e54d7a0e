// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Strict readers for optional JSON members. The outer optional is empty when
// the member is present with the wrong kind; the inner one when it is absent
// (or null).
namespace JsonKinds {

using MaybeInt = std::optional<std::optional<qint64>>;
using MaybeBool = std::optional<std::optional<bool>>;
using MaybeString = std::optional<std::optional<QString>>;

// An integer is a JSON number without a fractional part.
bool isInteger(const QJsonValue &v);

MaybeInt optionalInteger(const QJsonObject &o, const char *key);
MaybeBool optionalBool(const QJsonObject &o, const char *key);
MaybeString optionalString(const QJsonObject &o, const char *key);

} // namespace JsonKinds
