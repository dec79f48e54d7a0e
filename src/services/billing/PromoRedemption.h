// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>

// The answer to a redeemed promo code.
struct PromoRedemption {
    int benefitDays = 0;

    // "plan" (text) and "benefit_expires_at" (a date-time text when not
    // empty) are read and not kept.
    static PromoRedemption fromJson(const QJsonObject &json);

    bool operator==(const PromoRedemption &other) const = default;
};
