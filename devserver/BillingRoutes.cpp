// SPDX-License-Identifier: MIT
#include "BillingRoutes.h"

#include "AccountStatus.h"
#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "StateStore.h"
#include "TimeText.h"

#include <algorithm>

BillingRoutes::BillingRoutes(RouteContext &context) : m_context(context) { }

void BillingRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/billing/subscription",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { subscriptions(res, p); }));
    server.Get("/api/v1/me/billing/payments",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { payments(res, p); }));
    server.Get("/api/v1/me/referrals",
               auth.wrap([this](const auto &, auto &res, const Principal &p) { referrals(res, p); }));
    server.Post("/api/v1/me/promo/redeem", JsonRoute::bind(auth, this, &BillingRoutes::redeemPromo));
}

void BillingRoutes::subscriptions(httplib::Response &res, const Principal &principal)
{
    // Read once, so that all subscriptions in the list are judged against the same instant.
    const QDateTime now = m_context.clock.now();
    const QJsonArray list = m_context.store.access([&](ServerState &state) {
        QJsonArray out;
        const Account *account = state.accountById(principal.accountId);
        // A principal whose account is gone gets an empty list with status 200, not an error.
        if (!account)
            return out;
        // The status is worked out from the record and now, while the other values are sent as
        // stored.
        for (const Subscription &subscription : account->subscriptions) {
            out.append(QJsonObject{{"id", subscription.id},
                                   {"provider", subscription.provider},
                                   {"plan_code", subscription.planCode},
                                   {"status", AccountStatus::subscriptionStatus(subscription, now)},
                                   {"start_at", TimeText::json(subscription.startAt)},
                                   {"end_at", TimeText::json(subscription.endAt)},
                                   {"auto_renew", subscription.autoRenew},
                                   {"cycle_months", subscription.cycleMonths},
                                   {"cancelled_at", TimeText::json(subscription.cancelledAt)}});
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"subscriptions", list}});
}

void BillingRoutes::payments(httplib::Response &res, const Principal &principal)
{
    const QJsonArray list = m_context.store.access([&](ServerState &state) {
        QJsonArray out;
        const Account *account = state.accountById(principal.accountId);
        if (!account)
            return out;
        // Sorting pointers leaves the stored order untouched and copies no payments. They point
        // into the state, so they must not leave this lambda.
        std::vector<const Payment *> sorted;
        for (const Payment &payment : account->payments)
            sorted.push_back(&payment);
        // Newest first; the stable sort keeps payments with equal times in their stored order, so
        // repeated requests list them alike.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Payment *a, const Payment *b) { return a->createdAt > b->createdAt; });
        for (const Payment *payment : sorted) {
            out.append(QJsonObject{{"id", payment->id},
                                   {"subscription_id", payment->subscriptionId},
                                   {"provider", payment->provider},
                                   {"amount_cents", payment->amountCents},
                                   {"currency", payment->currency},
                                   {"status", payment->status},
                                   {"created_at", TimeText::json(payment->createdAt)}});
        }
        return out;
    });
    HttpJson::reply(res, 200, {{"payments", list}});
}

void BillingRoutes::referrals(httplib::Response &res, const Principal &principal)
{
    const QJsonObject body = m_context.store.access([&](ServerState &state) {
        const Account *account = state.accountById(principal.accountId);
        if (!account)
            return QJsonObject();
        QJsonArray invited;
        int pending = 0;
        int granted = 0;
        for (const ReferredUser &user : account->invited) {
            // A user with some other reward status is still listed and counted in invited_count,
            // so the two reward counts need not add up to it.
            pending += user.rewardStatus == QLatin1String("pending") ? 1 : 0;
            granted += user.rewardStatus == QLatin1String("granted") ? 1 : 0;
            invited.append(QJsonObject{{"email", user.email},
                                       {"email_verified", user.emailVerified},
                                       {"created_at", TimeText::json(user.createdAt)},
                                       {"reward_status", user.rewardStatus},
                                       {"reward_amount", user.rewardAmount}});
        }
        return QJsonObject{{"referral_code", account->referralCode},
                           {"invited", invited},
                           {"invited_count", static_cast<int>(account->invited.size())},
                           {"pending_rewards", pending},
                           {"granted_rewards", granted}};
    });
    HttpJson::reply(res, 200, body);
}

void BillingRoutes::redeemPromo(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    const QString code = body.string("code", true).trimmed().toUpper();
    if (body.rejectIfInvalid(res))
        return;
    if (code.isEmpty() || code.size() > 64) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("code must hold 1 to 64 characters"));
        return;
    }

    const QDateTime now = m_context.clock.now();
    enum class Outcome { Redeemed, NotFound, CheckoutOnly, Unavailable, AlreadyUsed };
    PromoCode promo;
    QDateTime benefitEnd;
    const Outcome outcome = m_context.store.update([&](ServerState &state) {
        const auto it = std::find_if(state.promoCodes.begin(), state.promoCodes.end(),
                                     [&](const PromoCode &p) { return p.code == code; });
        Account *account = state.accountById(principal.accountId);
        if (it == state.promoCodes.end() || !account)
            return Outcome::NotFound;
        promo = *it;
        if (promo.kind == QLatin1String("expired"))
            return Outcome::Unavailable;
        if (promo.kind == QLatin1String("checkout_only"))
            return Outcome::CheckoutOnly;
        if (account->redeemedPromos.contains(code))
            return Outcome::AlreadyUsed;
        account->redeemedPromos << code;
        // A code without days changes nothing the subscription shows.
        if (promo.benefitDays <= 0)
            return Outcome::Redeemed;
        const Subscription *current = AccountStatus::currentSubscription(*account, now);
        if (current) {
            for (Subscription &subscription : account->subscriptions) {
                if (subscription.id == current->id) {
                    subscription.endAt = subscription.endAt.addDays(promo.benefitDays);
                    benefitEnd = subscription.endAt;
                }
            }
        } else {
            Subscription granted;
            granted.id = Secrets::randomId(QStringLiteral("sub_"));
            granted.provider = QStringLiteral("promo");
            granted.planCode = promo.plan;
            granted.status = QStringLiteral("active");
            granted.startAt = now;
            granted.endAt = now.addDays(promo.benefitDays);
            granted.cycleMonths = 1;
            benefitEnd = granted.endAt;
            account->subscriptions.push_back(granted);
        }
        return Outcome::Redeemed;
    });
    switch (outcome) {
    case Outcome::Redeemed:
        HttpJson::reply(res, 200,
                        {{"benefit_days", promo.benefitDays},
                         {"plan", promo.plan},
                         {"benefit_expires_at", TimeText::json(benefitEnd)}});
        return;
    case Outcome::NotFound:
        HttpJson::error(res, 404, QStringLiteral("promo_not_found"));
        return;
    case Outcome::CheckoutOnly:
        HttpJson::error(res, 400, QStringLiteral("promo_invalid"),
                        QStringLiteral("This code applies at checkout only"));
        return;
    case Outcome::Unavailable:
        HttpJson::error(res, 410, QStringLiteral("promo_unavailable"));
        return;
    case Outcome::AlreadyUsed:
        HttpJson::error(res, 409, QStringLiteral("promo_already_used"));
        return;
    }
}
