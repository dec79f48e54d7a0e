// SPDX-License-Identifier: MIT
#include "AccountBilling.h"

#include "services/account/AccountProvider.h"
#include "services/account/ApiException.h"
#include "services/account/ErrorLogText.h"
#include "util/ConsoleLog.h"

#include <QPointer>

namespace {

// Reads the account's billing data through the holder's withAccess and keeps the latest
// subscription. The read methods return an empty result without a session, and log a failure
// before returning the same empty result, so callers cannot tell the two apart. redeemPromo throws
// instead, since the user waits for its outcome. refresh stores what getSubscription returns, and
// a generation counter shared with forget discards answers that were overtaken.
QString describe(const std::exception &error)
{
    return ErrorLogText::of(error);
}

} // namespace

// As a child of the account, this object is destroyed along with it, which lets m_account be a
// plain reference.
AccountBilling::AccountBilling(AccountProvider &account) : QObject(&account), m_account(account) { }

QCoro::Task<std::optional<SubscriptionInfo>> AccountBilling::getSubscription()
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return std::nullopt;
    AccountProvider::Authorized<std::optional<SubscriptionInfo>> call =
        [](AccountService &service, QString accessToken) { return service.getSubscription(accessToken); };
    try {
        // The await has to stay inside the try block: a failure of the request is thrown where the
        // task is awaited, not where it is created.
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] subscription fetch failed: ") + describe(error) + QLatin1Char('\n'));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<PaymentRecord>> AccountBilling::listPayments()
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return QList<PaymentRecord>();
    AccountProvider::Authorized<QList<PaymentRecord>> call = [](AccountService &service, QString accessToken) {
        return service.listPayments(accessToken);
    };
    try {
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] payments fetch failed: ") + describe(error) + QLatin1Char('\n'));
    }
    co_return QList<PaymentRecord>();
}

QCoro::Task<std::optional<ReferralsInfo>> AccountBilling::getReferrals()
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return std::nullopt;
    // The endpoint gives a plain ReferralsInfo; it becomes an optional on return, so that an empty
    // one can stand for failure.
    AccountProvider::Authorized<ReferralsInfo> call = [](AccountService &service, QString accessToken) {
        return service.getReferrals(accessToken);
    };
    try {
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] referrals fetch failed: ") + describe(error) + QLatin1Char('\n'));
    }
    co_return std::nullopt;
}

QCoro::Task<PromoRedemption> AccountBilling::redeemPromo(QString code)
{
    if (!m_account.hasService() || !m_account.signedIn())
        throw ApiException(QStringLiteral("not_authenticated"), 401);
    // The code is captured by value and not moved out, because withAccess may run the call again
    // after renewing the token.
    AccountProvider::Authorized<PromoRedemption> call = [code](AccountService &service, QString accessToken) {
        return service.redeemPromo(accessToken, code);
    };
    co_return co_await m_account.withAccess(std::move(call));
}

QCoro::Task<void> AccountBilling::refresh()
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return;
    // If one refresh takes 1 and a second takes 2 before the first answer arrives, the first finds
    // 1 against 2 and leaves without storing or signalling.
    const quint64 generation = ++m_generation;
    QPointer<AccountBilling> self(this);
    std::optional<SubscriptionInfo> answer = co_await getSubscription();
    // self is tested first, since m_generation is a member and cannot be read once the object is
    // gone.
    if (!self || generation != m_generation)
        co_return;
    m_subscription = std::move(answer);
    emit changed();
}

void AccountBilling::forget()
{
    // Raising the counter makes a refresh that is still waiting drop its answer, which would
    // otherwise bring the subscription back after sign-out.
    ++m_generation;
    m_subscription.reset();
}
