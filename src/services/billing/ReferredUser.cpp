// SPDX-License-Identifier: MIT
#include "ReferredUser.h"

#include "BillingFields.h"
#include "services/account/JsonFields.h"

#include <algorithm>
#include <climits>

// Builds a value from one JSON object in a single pass; the time parsing is left to BillingFields
// and the other reads to JsonFields.
ReferredUser ReferredUser::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    optionalBool(json, QStringLiteral("email_verified"));
    ReferredUser user;
    user.email = optionalString(json, QStringLiteral("email"));
    user.createdAt = BillingFields::optionalTime(json, QStringLiteral("created_at"), true);
    user.rewardStatus = optionalString(json, QStringLiteral("reward_status"));
    // Clamped before the cast, so 3000000000 becomes 2147483647 instead of wrapping.
    user.rewardAmount =
        static_cast<int>(std::clamp<qint64>(optionalInteger(json, QStringLiteral("reward_amount")), INT_MIN, INT_MAX));
    return user;
}
