// SPDX-License-Identifier: MIT
#include "LockPolicy.h"

#include <array>
#include <utility>

namespace LockPolicyExt {

namespace {

// Ties each lock policy to its stored text and to the background time it allows. fromKey() and
// key() search this one table in opposite directions, so a policy survives being saved and read
// back.
const std::array<std::pair<LockPolicy, const char *>, 5> StoredKeys{{
    {LockPolicy::Immediate, "immediate"},
    {LockPolicy::After1m, "1m"},
    {LockPolicy::After5m, "5m"},
    {LockPolicy::After15m, "15m"},
    {LockPolicy::OnStartupOnly, "startup"},
}};

} // namespace

LockPolicy fromKey(const QString &key)
{
    for (const auto &[policy, stored] : StoredKeys) {
        if (key == QLatin1String(stored))
            return policy;
    }
    // Empty or unknown text gets the strictest policy.
    return LockPolicy::Immediate;
}

QString key(LockPolicy policy)
{
    for (const auto &[candidate, stored] : StoredKeys) {
        if (candidate == policy)
            return QString::fromLatin1(stored);
    }
    return QStringLiteral("immediate");
}

std::optional<std::chrono::seconds> threshold(LockPolicy policy)
{
    using namespace std::chrono_literals;
    switch (policy) {
    case LockPolicy::Immediate:
        return 0s;
    case LockPolicy::After1m:
        return 60s;
    case LockPolicy::After5m:
        return 300s;
    case LockPolicy::After15m:
        return 900s;
    case LockPolicy::OnStartupOnly:
        // No value differs from 0s: time in the background never engages the lock under this
        // policy.
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators.
    return 0s;
}

} // namespace LockPolicyExt
