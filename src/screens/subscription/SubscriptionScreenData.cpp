// SPDX-License-Identifier: MIT
#include "SubscriptionScreenData.h"

#include "services/account/AccountProvider.h"

#include <QPointer>

// Loads profile, subscription and payments one after another, then returns a closure that stores
// the payments.
SubscriptionScreenData::SubscriptionScreenData(QObject *parent) : LoadingController(parent) {}

QCoro::Task<LoadingController::Apply> SubscriptionScreenData::fetch(AccountProvider &account)
{
    // The account may be destroyed during a wait, so it is checked before each further use.
    QPointer<AccountProvider> holder(&account);
    co_await account.pullMe();
    if (!holder)
        co_return Apply();
    co_await account.billing().refresh();
    if (!holder)
        co_return Apply();
    const QList<PaymentRecord> payments = co_await account.listPayments();
    QVariantList shown;
    // first() needs a count within the list: 7 payments keep 7, 35 keep 20.
    for (const PaymentRecord &payment : payments.first(std::min<qsizetype>(payments.size(), ShownPayments)))
        shown.append(QVariant::fromValue(payment));
    co_return [this, shown] { m_payments = shown; };
}
