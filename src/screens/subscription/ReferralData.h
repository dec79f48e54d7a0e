// SPDX-License-Identifier: MIT
#pragma once

#include "ReferredUserModel.h"
#include "widgets/LoadingController.h"

#include <QVariant>

// The referral screens' load: the account's referral code, invited friends
// and rewards. No answer, or one without a referral code, is a failure.
class ReferralData : public LoadingController {
    Q_OBJECT
    QML_ELEMENT
    // A ReferralsInfo gadget, or null before the first answer.
    Q_PROPERTY(QVariant info READ info NOTIFY changed)
    // The invited friends of the last answer.
    Q_PROPERTY(ReferredUserModel *invited READ invited CONSTANT)

public:
    explicit ReferralData(QObject *parent = nullptr);

    QVariant info() const { return m_info; }
    ReferredUserModel *invited() const { return m_invited; }

protected:
    QCoro::Task<Apply> fetch(AccountProvider &account) override;

private:
    QVariant m_info;
    ReferredUserModel *m_invited;
};
