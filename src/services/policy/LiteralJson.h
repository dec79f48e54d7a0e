// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QVariant>

// A JSON reader that keeps how each number was written: a literal without a
// fraction or exponent that fits 64 bits reads as qint64, every other number
// as double (QJsonDocument folds "3.0" and "3" into the same value, which
// the core's status rules must tell apart). Objects read as QVariantMap,
// arrays as QVariantList, null as a null QVariant (typeId Nullptr).
//
// Text that is not one complete JSON value throws ResponseFormatException.
namespace LiteralJson {

QVariant parse(const QByteArray &text);

// True for a value parse() produced from an integer literal.
bool isIntegerLiteral(const QVariant &value);
// True for any number parse() produced.
bool isNumber(const QVariant &value);
bool isNull(const QVariant &value);

} // namespace LiteralJson
