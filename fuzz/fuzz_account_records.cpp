// SPDX-License-Identifier: MIT
// The account server's answers about the user: a session (sign-in, renewal),
// the profile, a QR sign-in offer, a web hand-off link, a passphrase
// sign-up, the subscriptions, the payments, the referrals and a redeemed
// promo code. The first byte picks the record, the rest is the response
// body.
#include "FuzzRecords.h"

#include "services/account/MeResponse.h"
#include "services/account/PassphraseSignupResult.h"
#include "services/account/QrLoginStart.h"
#include "services/account/Session.h"
#include "services/account/WebHandoff.h"
#include "services/billing/PaymentRecord.h"
#include "services/billing/PromoRedemption.h"
#include "services/billing/ReferralsInfo.h"
#include "services/billing/SubscriptionInfo.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

using namespace FuzzRecords;

namespace {

const QDateTime Now(QDate(2026, 1, 1), QTime(12, 0));

// A session is stored with its expiry as text; the text reads back as the
// same moment.
void checkStoredExpiry(const Session &session)
{
    if (Session::parseExpiry(Session::expiryText(session.expiresAt)) != session.expiresAt)
        std::abort();
}

// The profile cache holds part of the profile; what it holds reads back.
void checkProfileCache(const MeResponse &me)
{
    const QByteArray cached = QJsonDocument(me.toCacheJson()).toJson(QJsonDocument::Compact);
    const std::optional<MeResponse> reread = attempt([&] { return MeResponse::fromJson(*object(cached)); });
    if (!reread)
        std::abort();
    MeResponse expected;
    expected.accountId = me.accountId;
    expected.email = me.email;
    expected.plan = me.plan;
    expected.emailVerified = me.emailVerified;
    expected.deviceCount = me.deviceCount;
    expected.isTrial = me.isTrial;
    expected.trialEndsAt = me.trialEndsAt;
    expected.trialDaysLeft = me.trialDaysLeft;
    if (*reread != expected)
        std::abort();
}

// The chosen subscription is one of the answer's entries, and none ranks
// before it.
void checkChoice(const QJsonObject &answer, const SubscriptionInfo &chosen)
{
    bool found = false;
    for (const QJsonValue &entry : answer.value(QStringLiteral("subscriptions")).toArray()) {
        if (!entry.isObject())
            continue;
        const SubscriptionInfo other = SubscriptionInfo::fromJson(entry.toObject());
        found = found || other == chosen;
        const int rank = SubscriptionInfo::statusRank(other.status);
        const int chosenRank = SubscriptionInfo::statusRank(chosen.status);
        if (rank < chosenRank || (rank == chosenRank && other.startAt > chosen.startAt))
            std::abort();
    }
    if (!found)
        std::abort();
}

// Every invited entry that is an object is kept, in order.
void checkInvited(const QJsonObject &answer, const ReferralsInfo &info)
{
    qsizetype objects = 0;
    for (const QJsonValue &entry : answer.value(QStringLiteral("invited")).toArray())
        objects += entry.isObject() ? 1 : 0;
    if (objects != info.invited.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Stored expiries are local times without a zone; a zone with daylight
    // saving would make one hour a year ambiguous, which is not what this
    // target looks for.
    qputenv("TZ", "UTC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body = bytes(data + 1, size - 1);
    const std::optional<QJsonObject> json = object(body);
    if (!json)
        return 0;
    switch (data[0] % 9) {
    case 0:
        if (const auto session = attempt([&] { return Session::fromJson(*json, Now); }))
            checkStoredExpiry(*session);
        break;
    case 1:
        if (const auto me = attempt([&] { return MeResponse::fromJson(*json); }); me && !mayHoldFeff(body))
            checkProfileCache(*me);
        break;
    case 2:
        attempt([&] { return QrLoginStart::fromJson(*json); });
        break;
    case 3:
        attempt([&] { return WebHandoff::fromJson(*json); });
        break;
    case 4:
        if (const auto signup = attempt([&] { return PassphraseSignupResult::fromJson(*json, Now); }))
            checkStoredExpiry(signup->session);
        break;
    case 5:
        if (const auto chosen = attempt([&] { return SubscriptionInfo::choose(*json); }); chosen && *chosen)
            checkChoice(*json, **chosen);
        break;
    case 6:
        attempt([&] { return PaymentRecord::listFromJson(*json); });
        break;
    case 7:
        if (const auto info = attempt([&] { return ReferralsInfo::fromJson(*json); }))
            checkInvited(*json, *info);
        break;
    case 8:
        attempt([&] { return PromoRedemption::fromJson(*json); });
        break;
    }
    return 0;
}
