// SPDX-License-Identifier: MIT
#include "ReferralData.h"

#include "services/account/AccountProvider.h"

ReferralData::ReferralData(QObject *parent) : AccountDataLoad(parent) {}

QCoro::Task<AccountDataLoad::Commit> ReferralData::fetch(AccountProvider &account)
{
    const std::optional<ReferralsInfo> answer = co_await account.getReferrals();
    co_return [this, answer] {
        if (!answer || answer->referralCode.isEmpty())
            return false;
        m_info = QVariant::fromValue(*answer);
        return true;
    };
}
