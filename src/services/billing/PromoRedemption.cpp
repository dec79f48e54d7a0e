// SPDX-License-Identifier: MIT
#include "PromoRedemption.h"

#include "BillingFields.h"
#include "services/account/JsonFields.h"

#include <algorithm>
#include <climits>

// Checks the answer to a redeemed promo code and keeps only the number of benefit days.
PromoRedemption PromoRedemption::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    optionalString(json, QStringLiteral("plan"));
    // An empty text counts as no date here; without this test optionalTime would throw on it.
    if (!optionalString(json, QStringLiteral("benefit_expires_at")).isEmpty())
        BillingFields::optionalTime(json, QStringLiteral("benefit_expires_at"));
    PromoRedemption redemption;
    // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping.
    redemption.benefitDays =
        static_cast<int>(std::clamp<qint64>(optionalInteger(json, QStringLiteral("benefit_days")), INT_MIN, INT_MAX));
    return redemption;
}
