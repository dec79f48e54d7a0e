// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

// New accounts with everything a fresh sign-up gets: an identifier, a
// seven-day trial, tunnel credentials and a referral code.
class AccountFactory {
public:
    static constexpr int TrialDays = 7;

    static Account create(const QDateTime &now);
    static QString newTunnelUserId();
    static QString newPsk();
};
