// SPDX-License-Identifier: MIT
#include "BillingControlRoutes.h"

#include "AccountStatus.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "StateStore.h"
#include "TestControlRoutes.h"
#include "TimeText.h"

#include <algorithm>

#include <QJsonArray>

#include <cmath>

namespace {

// A body problem, answered as 400 "invalid_input".
struct Invalid {
    QString problem;
};

// now + days (a JSON number, fractional allowed); `fallback` when absent.
QDateTime offset(const QJsonObject &json, const char *key, const QDateTime &now, double fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return now.addSecs(std::llround(fallback * 86400));
    if (!value.isDouble() || std::fabs(value.toDouble()) > 100000)
        throw Invalid{QStringLiteral("%1 must be a number of days").arg(QLatin1String(key))};
    return now.addSecs(std::llround(value.toDouble() * 86400));
}

QString text(const QJsonObject &json, const char *key, const QString &fallback = {})
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw Invalid{QStringLiteral("%1 must be a string").arg(QLatin1String(key))};
    return value.toString();
}

qint64 number(const QJsonObject &json, const char *key, qint64 fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble() || std::fabs(value.toDouble()) > 1e15)
        throw Invalid{QStringLiteral("%1 must be an integer").arg(QLatin1String(key))};
    return static_cast<qint64>(value.toDouble());
}

bool flag(const QJsonObject &json, const char *key, bool fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw Invalid{QStringLiteral("%1 must be a boolean").arg(QLatin1String(key))};
    return value.toBool();
}

QList<QJsonObject> objects(const QJsonValue &list, const char *key)
{
    if (!list.isArray())
        throw Invalid{QStringLiteral("%1 must be a list of objects").arg(QLatin1String(key))};
    QList<QJsonObject> out;
    const QJsonArray entryArray = list.toArray();
    for (const QJsonValue &entry : entryArray) {
        if (!entry.isObject())
            throw Invalid{QStringLiteral("%1 must be a list of objects").arg(QLatin1String(key))};
        out.append(entry.toObject());
    }
    return out;
}

Subscription subscriptionFrom(const QJsonObject &json, const QDateTime &now)
{
    Subscription subscription;
    subscription.id = text(json, "id", Secrets::randomId(QStringLiteral("sub_")));
    subscription.provider = text(json, "provider", QStringLiteral("card"));
    subscription.planCode = text(json, "plan_code", QStringLiteral("pro"));
    subscription.status = text(json, "status", QStringLiteral("active"));
    subscription.startAt = offset(json, "start_in_days", now, -1);
    subscription.endAt = offset(json, "end_in_days", now, 30);
    subscription.autoRenew = flag(json, "auto_renew", false);
    subscription.cycleMonths = static_cast<int>(number(json, "cycle_months", 1));
    if (json.contains(QLatin1String("cancelled_in_days")))
        subscription.cancelledAt = offset(json, "cancelled_in_days", now, 0);
    return subscription;
}

Payment paymentFrom(const QJsonObject &json, const QDateTime &now)
{
    Payment payment;
    payment.id = text(json, "id", Secrets::randomId(QStringLiteral("pay_")));
    payment.subscriptionId = text(json, "subscription_id");
    payment.provider = text(json, "provider", QStringLiteral("card"));
    payment.amountCents = number(json, "amount_cents", 0);
    payment.currency = text(json, "currency", QStringLiteral("usd"));
    payment.status = text(json, "status", QStringLiteral("succeeded"));
    payment.createdAt = offset(json, "created_in_days", now, 0);
    return payment;
}

ReferredUser invitedFrom(const QJsonObject &json, const QDateTime &now)
{
    ReferredUser user;
    user.email = text(json, "email");
    user.emailVerified = flag(json, "email_verified", false);
    user.createdAt = offset(json, "created_in_days", now, 0);
    user.rewardStatus = text(json, "reward_status", QStringLiteral("pending"));
    user.rewardAmount = static_cast<int>(number(json, "reward_amount", 0));
    return user;
}

} // namespace

BillingControlRoutes::BillingControlRoutes(RouteContext &context) : m_context(context) { }

void BillingControlRoutes::registerOn(httplib::Server &server)
{
    server.Post("/__control/accounts/billing", JsonRoute::bind(this, &BillingControlRoutes::changeBilling));
    server.Post("/__control/promo-codes", JsonRoute::bind(this, &BillingControlRoutes::putPromoCode));
}

// {"account", "trial_days"?, "lapse_access"?, "subscriptions"?, "payments"?,
//  "referral_code"?, "invited"?}: each given part replaces the account's.
void BillingControlRoutes::changeBilling(httplib::Response &res, BodyReader &body)
{
    const QJsonObject &json = body.json();
    const QDateTime now = m_context.clock.now();
    QString key;
    std::optional<QDateTime> trialEnd;
    std::optional<std::vector<Subscription>> subscriptions;
    std::optional<std::vector<Payment>> payments;
    std::optional<std::vector<ReferredUser>> invited;
    std::optional<QString> referralCode;
    try {
        key = text(json, "account");
        if (key.isEmpty())
            throw Invalid{QStringLiteral("account is required")};
        if (json.contains(QLatin1String("trial_days")))
            trialEnd = offset(json, "trial_days", now, 0);
        if (flag(json, "lapse_access", false)) {
            // Access lapses: the trial ended a day ago and no subscription is left.
            trialEnd = now.addDays(-1);
            subscriptions.emplace();
        }
        if (json.contains(QLatin1String("subscriptions"))) {
            subscriptions.emplace();
            for (const QJsonObject &entry : objects(json.value(QLatin1String("subscriptions")), "subscriptions"))
                subscriptions->push_back(subscriptionFrom(entry, now));
        }
        if (json.contains(QLatin1String("payments"))) {
            payments.emplace();
            for (const QJsonObject &entry : objects(json.value(QLatin1String("payments")), "payments"))
                payments->push_back(paymentFrom(entry, now));
        }
        if (json.contains(QLatin1String("invited"))) {
            invited.emplace();
            for (const QJsonObject &entry : objects(json.value(QLatin1String("invited")), "invited"))
                invited->push_back(invitedFrom(entry, now));
        }
        if (json.contains(QLatin1String("referral_code")))
            referralCode = text(json, "referral_code");
    } catch (const Invalid &invalid) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), invalid.problem);
        return;
    }
    const std::optional<QJsonObject> profile =
        m_context.store.update([&](ServerState &state) -> std::optional<QJsonObject> {
            Account *account = TestControlRoutes::resolveAccount(state, key);
            if (!account)
                return std::nullopt;
            if (trialEnd)
                account->trialEndsAt = *trialEnd;
            if (subscriptions)
                account->subscriptions = *subscriptions;
            if (payments)
                account->payments = *payments;
            if (invited)
                account->invited = *invited;
            if (referralCode)
                account->referralCode = *referralCode;
            return AccountStatus::profile(*account, now);
        });
    if (!profile) {
        HttpJson::error(res, 404, QStringLiteral("unknown_account"));
        return;
    }
    HttpJson::reply(res, 200, {{"profile", *profile}});
}

// {"code", "benefit_days"?, "kind"? ("days", "checkout_only", "expired"),
//  "plan"?, "redeemed_by"? (accounts that used it already)}: adds or
// replaces a code.
void BillingControlRoutes::putPromoCode(httplib::Response &res, BodyReader &body)
{
    const QJsonObject &json = body.json();
    PromoCode promo;
    QStringList redeemedBy;
    try {
        promo.code = text(json, "code").trimmed().toUpper();
        promo.kind = text(json, "kind", QStringLiteral("days"));
        promo.benefitDays = static_cast<int>(number(json, "benefit_days", 0));
        promo.plan = text(json, "plan", QStringLiteral("pro"));
        if (json.contains(QLatin1String("redeemed_by"))) {
            const QJsonValue list = json.value(QLatin1String("redeemed_by"));
            if (!list.isArray())
                throw Invalid{QStringLiteral("redeemed_by must be a list of accounts")};
            const QJsonArray entryArray = list.toArray();
            for (const QJsonValue &entry : entryArray) {
                if (!entry.isString())
                    throw Invalid{QStringLiteral("redeemed_by must be a list of accounts")};
                redeemedBy << entry.toString();
            }
        }
    } catch (const Invalid &invalid) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), invalid.problem);
        return;
    }
    static const QStringList kinds{QStringLiteral("days"), QStringLiteral("checkout_only"), QStringLiteral("expired")};
    if (promo.code.isEmpty() || promo.code.size() > 64 || !kinds.contains(promo.kind) || promo.benefitDays < 0) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"),
                        QStringLiteral("needs a code of 1 to 64 characters, a kind of days, checkout_only or "
                                       "expired, and benefit_days of 0 or more"));
        return;
    }
    const bool known = m_context.store.update([&](ServerState &state) {
        std::vector<Account *> accounts;
        for (const QString &key : std::as_const(redeemedBy)) {
            Account *account = TestControlRoutes::resolveAccount(state, key);
            if (!account)
                return false;
            accounts.push_back(account);
        }
        for (Account *account : accounts) {
            if (!account->redeemedPromos.contains(promo.code))
                account->redeemedPromos << promo.code;
        }
        const auto it = std::find_if(state.promoCodes.begin(), state.promoCodes.end(),
                                     [&](const PromoCode &p) { return p.code == promo.code; });
        if (it != state.promoCodes.end())
            *it = promo;
        else
            state.promoCodes.push_back(promo);
        return true;
    });
    if (!known) {
        HttpJson::error(res, 404, QStringLiteral("unknown_account"));
        return;
    }
    HttpJson::reply(res, 200, {{"code", promo.code}, {"kind", promo.kind}, {"benefit_days", promo.benefitDays}});
}
