// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// When the app lock engages again after the application went to the
// background, in this order.
namespace LockPolicyNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(LockPolicy)
enum class LockPolicy { Immediate, After1m, After5m, After15m, OnStartupOnly };
Q_ENUM_NS(LockPolicy)
} // namespace LockPolicyNs

using LockPolicy = LockPolicyNs::LockPolicy;

namespace LockPolicyExt {

// "immediate", "1m", "5m", "15m", "startup"; any other text is Immediate.
LockPolicy fromKey(const QString &key);
QString key(LockPolicy policy);
// The background time that engages the lock; none for OnStartupOnly.
std::optional<std::chrono::seconds> threshold(LockPolicy policy);

} // namespace LockPolicyExt
