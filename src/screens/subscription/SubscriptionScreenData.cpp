// SPDX-License-Identifier: MIT
#include "SubscriptionScreenData.h"

#include "services/account/AccountProvider.h"

#include <QPointer>

// Loads the subscription screen in a fixed order: profile, subscription, then payments. fetch only
// gathers the data; the payment model changes when the closure it returns is run.
SubscriptionScreenData::SubscriptionScreenData(QObject *parent)
    : LoadingController(parent), m_payments(new PaymentListModel(this))
{
}

QCoro::Task<LoadingController::Apply> SubscriptionScreenData::fetch(AccountProvider &account)
{
    QPointer<AccountProvider> holder(&account);
    co_await account.pullMe();
    // The account holder may go away during a wait, so it is checked before each further use.
    if (!holder)
        co_return Apply();
    co_await account.billing().refresh();
    if (!holder)
        co_return Apply();
    const QList<PaymentRecord> payments = co_await account.listPayments();
    // The length is capped because first needs a count within the list: 35 payments give 20, 3
    // give 3.
    const QList<PaymentRecord> shown = payments.first(std::min<qsizetype>(payments.size(), ShownPayments));
    co_return [this, shown] { m_payments->replaceRows(shown); };
}
