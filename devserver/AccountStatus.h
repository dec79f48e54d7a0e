// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QJsonObject>

// What an account's records mean at a given time: its plan, trial and the
// profile that "/v1/me" returns.
class AccountStatus {
public:
    // The subscription in force (active or trialing and not yet ended), if any.
    static const Subscription *currentSubscription(const Account &account, const QDateTime &now);
    static QString plan(const Account &account, const QDateTime &now);
    static bool isTrial(const Account &account, const QDateTime &now);
    static int trialDaysLeft(const Account &account, const QDateTime &now);
    // A subscription's status as clients see it: an ended one reads "expired".
    static QString subscriptionStatus(const Subscription &subscription, const QDateTime &now);
    static QJsonObject profile(const Account &account, const QDateTime &now);
};
