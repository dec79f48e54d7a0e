// SPDX-License-Identifier: MIT
#include "ReferralData.h"

#include "services/account/AccountProvider.h"
#include "services/account/StateException.h"

// Loads the referral details in two steps: fetch awaits and checks the answer, then returns a
// closure that stores the info and fills the invited list.
ReferralData::ReferralData(QObject *parent) : LoadingController(parent), m_invited(new ReferredUserModel(this)) { }

QCoro::Task<LoadingController::Apply> ReferralData::fetch(AccountProvider &account)
{
    const std::optional<ReferralsInfo> answer = co_await account.getReferrals();
    if (!answer || answer->referralCode.isEmpty())
        throw StateException(QStringLiteral("no referral code"));
    // The closure owns a copy of the answer, since the coroutine's locals are gone when it runs.
    co_return [this, info = *answer] {
        m_info = QVariant::fromValue(info);
        m_invited->replaceRows(info.invited);
    };
}
