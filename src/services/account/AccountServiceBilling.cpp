// SPDX-License-Identifier: MIT
// The billing, referral and promo endpoints of AccountService.
#include "AccountService.h"

#include "ApiException.h"
#include "JsonFields.h"

#include <QJsonDocument>

namespace {

// Each operation here builds its request, gives it to exchange() and passes the pending task
// through the free coroutines below, which wait for the answer, check its status and decode the
// JSON. The member functions are not coroutines themselves: they read their reference parameters
// before they return the outermost task. The three reads share objectOf(); a promo redemption
// takes its own path, because some of its statuses have codes of their own.
const QByteArray Get = QByteArrayLiteral("GET");

QCoro::Task<QJsonObject> objectOf(QCoro::Task<HttpResponse> pending)
{
    // The status is checked before the body is decoded, so an error answer ends in the exception
    // of ensureOk() and not in one about its JSON.
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
    co_return JsonFields::decodeObject(response.body);
}

QCoro::Task<std::optional<SubscriptionInfo>> subscriptionOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return SubscriptionInfo::choose(json);
}

QCoro::Task<QList<PaymentRecord>> paymentsOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return PaymentRecord::listFromJson(json);
}

QCoro::Task<ReferralsInfo> referralsOf(QCoro::Task<QJsonObject> pending)
{
    const QJsonObject json = co_await pending;
    co_return ReferralsInfo::fromJson(json);
}

// The promo statuses become codes before the general status check.
QCoro::Task<PromoRedemption> redemptionOf(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    static const QList<std::pair<int, QString>> codes{{400, QStringLiteral("promo_invalid")},
                                                      {404, QStringLiteral("promo_not_found")},
                                                      {409, QStringLiteral("promo_already_used")},
                                                      {410, QStringLiteral("promo_unavailable")}};
    // A 409 matches the third pair and throws "promo_already_used"; a 500 matches none and is left
    // to ensureOk().
    for (const auto &[status, code] : codes) {
        if (response.status == status)
            throw ApiException(code, status);
    }
    AccountService::ensureOk(response);
    co_return PromoRedemption::fromJson(JsonFields::decodeObject(response.body));
}

} // namespace

QCoro::Task<std::optional<SubscriptionInfo>> AccountService::getSubscription(const QString &accessToken)
{
    return subscriptionOf(
        objectOf(exchange(Get, QStringLiteral("/v1/me/billing/subscription"), authHeaders(accessToken))));
}

QCoro::Task<QList<PaymentRecord>> AccountService::listPayments(const QString &accessToken)
{
    return paymentsOf(objectOf(exchange(Get, QStringLiteral("/v1/me/billing/payments"), authHeaders(accessToken))));
}

QCoro::Task<ReferralsInfo> AccountService::getReferrals(const QString &accessToken)
{
    return referralsOf(objectOf(exchange(Get, QStringLiteral("/v1/me/referrals"), authHeaders(accessToken))));
}

QCoro::Task<PromoRedemption> AccountService::redeemPromo(const QString &accessToken, const QString &code)
{
    // QJsonDocument escapes what the user typed, so a quote in it cannot end the string early:
    // ab"c is sent as {"code":"ab\"c"}.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("code"), code}}).toJson(QJsonDocument::Compact);
    return redemptionOf(
        exchange(QByteArrayLiteral("POST"), QStringLiteral("/v1/me/promo/redeem"), authHeaders(accessToken), body));
}
