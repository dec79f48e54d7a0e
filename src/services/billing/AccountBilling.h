// SPDX-License-Identifier: MIT
#pragma once

#include "PaymentRecord.h"
#include "PromoRedemption.h"
#include "ReferralsInfo.h"
#include "SubscriptionInfo.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AccountProvider;

// The account's subscription, payments, referrals and promo codes, on the
// holder's one authenticated path (AccountProvider::withAccess). It keeps
// the subscription the banners read; the holder forwards to it and tells
// its listeners when that subscription changes.
//
// Failure rules: a subscription, payment or referral fetch that fails looks
// like none (no subscription, no payments, no referral data); a promo code
// passes its failure on.
class AccountBilling : public QObject {
    Q_OBJECT
public:
    // account: the holder that owns this object (its parent).
    explicit AccountBilling(AccountProvider &account);

    const std::optional<SubscriptionInfo> &subscription() const { return m_subscription; }

    // None without a session or on any failure.
    QCoro::Task<std::optional<SubscriptionInfo>> getSubscription();
    // Empty without a session or on any failure.
    QCoro::Task<QList<PaymentRecord>> listPayments();
    // None without a session or on any failure.
    QCoro::Task<std::optional<ReferralsInfo>> getReferrals();
    // ApiException "not_authenticated" (401) without a session; otherwise
    // the endpoint's failures reach the caller.
    QCoro::Task<PromoRedemption> redeemPromo(QString code);

    // With a service and a session: the subscription becomes the current
    // answer (a failure clears it) and `changed` follows. Of overlapping
    // refreshes the last one started decides.
    QCoro::Task<void> refresh();
    // Sign-out: no subscription, and no running refresh may set one. The
    // holder tells its listeners.
    void forget();

signals:
    void changed();

private:
    AccountProvider &m_account;
    std::optional<SubscriptionInfo> m_subscription;
    quint64 m_generation = 0;
};
