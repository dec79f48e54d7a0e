// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/LoadingController.h"

#include <QVariant>

// The referral screens' load: the account's referral code, invited friends
// and rewards. No answer, or one without a referral code, is a failure.
class ReferralData : public LoadingController
{
    Q_OBJECT
    QML_ELEMENT
    // A ReferralsInfo gadget, or null before the first answer.
    Q_PROPERTY(QVariant info READ info NOTIFY changed)

public:
    explicit ReferralData(QObject *parent = nullptr);

    QVariant info() const { return m_info; }

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QVariant m_info;
};
