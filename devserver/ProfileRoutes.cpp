// SPDX-License-Identifier: MIT
#include "ProfileRoutes.h"

#include "AccountNumber.h"
#include "AccountStatus.h"
#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Passphrase.h"
#include "PasswordHasher.h"
#include "Secrets.h"
#include "StateStore.h"
#include "Validation.h"

#include <QUrlQuery>

namespace {

// Serves the signed-in account's profile, adds and removes its e-mail and passphrase sign-in, and
// issues one-time handoff links. The handlers that change a sign-in method decide inside a single
// store update and carry the result out as one of these outcomes, which is then turned into a
// reply outside the store. Slow hashing is done before that update. Conditions that can change in
// the meantime, such as the account's existence or the owner of an e-mail, are therefore tested
// inside the update itself.
enum class MethodChange { Done, NoAccount, NotAttached, LastMethod, Taken };

// Keeps status codes and error names the same across the attach and detach handlers. LastMethod
// and Taken share status 409, so a client has to tell them apart by the error name.
void replyMethodChange(httplib::Response &res, MethodChange outcome)
{
    switch (outcome) {
    case MethodChange::Done:
        HttpJson::noContent(res);
        return;
    case MethodChange::NoAccount:
        HttpJson::error(res, 401, QStringLiteral("unauthorized"));
        return;
    case MethodChange::NotAttached:
        HttpJson::error(res, 404, QStringLiteral("method_not_attached"),
                        QStringLiteral("This sign-in method is not attached"));
        return;
    case MethodChange::LastMethod:
        HttpJson::error(res, 409, QStringLiteral("last_auth_method"),
                        QStringLiteral("An account keeps at least one sign-in method"));
        return;
    case MethodChange::Taken:
        HttpJson::error(res, 409, QStringLiteral("email_taken"),
                        QStringLiteral("This e-mail belongs to another account"));
        return;
    }
}

} // namespace

ProfileRoutes::ProfileRoutes(RouteContext &context) : m_context(context) { }

void ProfileRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me", auth.wrap([this](const auto &, auto &res, const Principal &p) { me(res, p); }));
    server.Post("/api/v1/auth/web-handoff", JsonRoute::bind(auth, this, &ProfileRoutes::webHandoff));
    server.Post("/api/v1/me/auth/email", JsonRoute::bind(auth, this, &ProfileRoutes::attachEmail));
    server.Delete("/api/v1/me/auth/email",
                  auth.wrap([this](const auto &, auto &res, const Principal &p) { detachEmail(res, p); }));
    server.Post("/api/v1/me/auth/passphrase",
                JsonRoute::bind(auth, this, &ProfileRoutes::attachPassphrase, JsonRoute::EmptyBody::NoFields));
    server.Delete("/api/v1/me/auth/passphrase",
                  auth.wrap([this](const auto &, auto &res, const Principal &p) { detachPassphrase(res, p); }));
}

void ProfileRoutes::me(httplib::Response &res, const Principal &principal)
{
    const QDateTime now = m_context.clock.now();
    const std::optional<QJsonObject> profile =
        m_context.store.access([&](ServerState &state) -> std::optional<QJsonObject> {
            const Account *account = state.accountById(principal.accountId);
            if (!account)
                return std::nullopt;
            return AccountStatus::profile(*account, now);
        });
    // The account can be gone although the principal was accepted, which is why each handler that
    // looks it up has a 401 branch.
    if (!profile) {
        HttpJson::error(res, 401, QStringLiteral("unauthorized"));
        return;
    }
    HttpJson::reply(res, 200, *profile);
}

void ProfileRoutes::webHandoff(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    QString returnTo = body.string("return_to");
    if (body.rejectIfInvalid(res))
        return;
    if (returnTo.isEmpty())
        returnTo = QStringLiteral("/app");
    // Checked after the default is filled in and before a code is made, so a refused path leaves
    // no grant behind.
    if (!Validation::isLocalPath(returnTo)) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"),
                        QStringLiteral("return_to must be a path on this site"));
        return;
    }
    const QString code = Secrets::randomToken();
    const QDateTime now = m_context.clock.now();
    const int ttl = m_context.store.access([&](ServerState &state) {
        // Expired grants are swept whenever a new one is made. erase returns the next iterator, so
        // the loop steps forward itself only when it keeps an entry. A grant expiring exactly now
        // is removed.
        for (auto it = state.handoffs.begin(); it != state.handoffs.end();) {
            if (it->second.expiresAt <= now)
                it = state.handoffs.erase(it);
            else
                ++it;
        }
        // The map is keyed by the hash of the code; the plain code appears only in the returned
        // URL. Whoever redeems it must hash the code the same way to find the grant.
        state.handoffs[Secrets::sha256Hex(code)] =
            WebHandoffGrant{principal.accountId, returnTo, now.addSecs(state.settings.handoffTtlSeconds)};
        // Handing the lifetime out of the same callback keeps the reply in step with the stored
        // expiry: a setting of 60 gives a grant ending 60 seconds after now and a ttl_seconds of
        // 60.
        return state.settings.handoffTtlSeconds;
    });
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), code);
    HttpJson::reply(
        res, 200,
        {{"handoff_url", m_context.origin + QStringLiteral("/auth/handoff?") + query.toString(QUrl::FullyEncoded)},
         {"ttl_seconds", ttl}});
}

void ProfileRoutes::attachEmail(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    // Normalized first, so the format check, the ownership lookup and the stored value all use one
    // spelling.
    const QString email = Validation::normalizeEmail(body.string("email", true));
    const QString password = body.string("password", true);
    if (body.rejectIfInvalid(res))
        return;
    if (!Validation::isEmail(email)) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("Invalid e-mail address"));
        return;
    }
    if (const QString problem = Validation::passwordProblem(password); !problem.isEmpty()) {
        HttpJson::error(res, 400, QStringLiteral("weak_password"), problem);
        return;
    }
    // An address the account already owns does not count as taken, so attaching it again simply
    // sets a new password.
    const auto takenByOther = [&](ServerState &state) {
        const Account *owner = state.accountByEmail(email);
        return owner && owner->id != principal.accountId;
    };
    // This early look spares the slow hash when the address is plainly taken. Its answer may be
    // outdated by the time of the update.
    if (m_context.store.access(takenByOther)) {
        replyMethodChange(res, MethodChange::Taken);
        return;
    }
    // Hashed outside the store callback, so the deliberately slow derivation does not run during a
    // store update.
    const QString passwordHash = m_context.hasher.hash(password);
    const MethodChange outcome = m_context.store.update([&](ServerState &state) {
        // Repeated because another request may have claimed the address while the password was
        // being hashed.
        if (takenByOther(state))
            return MethodChange::Taken;
        Account *account = state.accountById(principal.accountId);
        if (!account)
            return MethodChange::NoAccount;
        // Verification belongs to the address, not the account: the same address keeps its flag, a
        // different one starts unverified. The comparison has to precede the assignment below.
        if (account->email != email)
            account->emailVerified = false;
        account->email = email;
        account->passwordHash = passwordHash;
        return MethodChange::Done;
    });
    replyMethodChange(res, outcome);
}

void ProfileRoutes::detachEmail(httplib::Response &res, const Principal &principal)
{
    const MethodChange outcome = m_context.store.update([&](ServerState &state) {
        Account *account = state.accountById(principal.accountId);
        if (!account)
            return MethodChange::NoAccount;
        // The password hash decides whether e-mail sign-in is attached, as it does in
        // signInMethodCount; an address alone is not enough.
        if (account->passwordHash.isEmpty())
            return MethodChange::NotAttached;
        // With a password and a passphrase the count is 2 and the detach goes ahead; with the
        // password alone it is 1 and is refused.
        if (account->signInMethodCount() <= 1)
            return MethodChange::LastMethod;
        account->email.clear();
        account->passwordHash.clear();
        account->emailVerified = false;
        return MethodChange::Done;
    });
    replyMethodChange(res, outcome);
}

void ProfileRoutes::attachPassphrase(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    body.string("passphrase"); // the client sends "": a new one is always generated
    if (body.rejectIfInvalid(res))
        return;
    const QString passphrase = Passphrase::generate();
    // The account stores just this hash, so the reply to this request is the one chance to show
    // the passphrase. Calling the route again replaces the previous passphrase.
    const QString passphraseHash = m_context.hasher.hash(passphrase);
    const std::optional<QString> accountNumber =
        m_context.store.update([&](ServerState &state) -> std::optional<QString> {
            Account *account = state.accountById(principal.accountId);
            if (!account)
                return std::nullopt;
            // An account that already has a number keeps it. Otherwise candidates are drawn until
            // one is unused, and the check and the assignment share one update so that the number
            // is still free when it is taken.
            while (account->accountNumber.isEmpty()) {
                const QString candidate = AccountNumber::generate();
                if (!state.accountByNumber(candidate))
                    account->accountNumber = candidate;
            }
            account->passphraseHash = passphraseHash;
            return account->accountNumber;
        });
    if (!accountNumber) {
        replyMethodChange(res, MethodChange::NoAccount);
        return;
    }
    HttpJson::reply(res, 200, {{"passphrase", passphrase}, {"account_number", AccountNumber::display(*accountNumber)}});
}

void ProfileRoutes::detachPassphrase(httplib::Response &res, const Principal &principal)
{
    const MethodChange outcome = m_context.store.update([&](ServerState &state) {
        Account *account = state.accountById(principal.accountId);
        if (!account)
            return MethodChange::NoAccount;
        if (account->passphraseHash.isEmpty())
            return MethodChange::NotAttached;
        if (account->signInMethodCount() <= 1)
            return MethodChange::LastMethod;
        // The account number stays, so a passphrase attached later goes with the same number.
        account->passphraseHash.clear();
        return MethodChange::Done;
    });
    replyMethodChange(res, outcome);
}
