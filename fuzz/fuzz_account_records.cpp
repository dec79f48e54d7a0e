// SPDX-License-Identifier: MIT
// The account server's answers about the user: a session (sign-in, renewal),
// the profile, a QR sign-in offer, a web hand-off link and a passphrase
// sign-up. The first byte picks the record, the rest is the response body.
#include "FuzzRecords.h"

#include "services/account/MeResponse.h"
#include "services/account/PassphraseSignupResult.h"
#include "services/account/QrLoginStart.h"
#include "services/account/Session.h"
#include "services/account/WebHandoff.h"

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
    switch (data[0] % 5) {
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
    }
    return 0;
}
