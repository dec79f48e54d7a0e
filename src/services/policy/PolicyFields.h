// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Typed reads of the core's policy status members (as LiteralJson gives
// them). Absent and null read as the fallback; a value of another kind
// throws ResponseTypeException naming the key.
namespace PolicyFields {

QString string(const QVariantMap &json, const QString &key, const QString &fallback = {});
bool boolean(const QVariantMap &json, const QString &key, bool fallback = false);
// Absent or null give none.
std::optional<bool> optionalBoolean(const QVariantMap &json, const QString &key);
// Only an integer literal: 3.0 and 3e0 are refused.
qint64 integer(const QVariantMap &json, const QString &key);
// Any number, truncated toward zero.
qint64 truncatedNumber(const QVariantMap &json, const QString &key);

} // namespace PolicyFields
