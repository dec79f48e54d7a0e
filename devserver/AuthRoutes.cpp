// SPDX-License-Identifier: MIT
#include "AuthRoutes.h"

#include "AccountFactory.h"
#include "AccountNumber.h"
#include "BodyReader.h"
#include "Clock.h"
#include "DeviceRegistry.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Passphrase.h"
#include "PasswordHasher.h"
#include "SessionTokens.h"
#include "StateStore.h"
#include "StreamHub.h"
#include "Validation.h"

namespace {

const QString InvalidCredentials = QStringLiteral("invalid_credentials");

// The label is what the client sent in its body; the address and the user agent are taken from the
// request itself.
SessionOrigin originOf(const httplib::Request &req, const QString &deviceLabel)
{
    return {deviceLabel, QString::fromStdString(req.remote_addr), HttpJson::header(req, "User-Agent")};
}

// Both sign-in routes use this for an unknown account and for a wrong secret alike, so the answer
// does not tell which one it was.
void refuseCredentials(httplib::Response &res)
{
    HttpJson::error(res, 401, InvalidCredentials, QStringLiteral("Wrong sign-in details"));
}

void refuseDevice(httplib::Response &res)
{
    HttpJson::error(res, 403, QStringLiteral("device_limit_reached"),
                    QStringLiteral("This account has reached its device limit"));
}

QJsonObject sessionReply(const IssuedTokens &issued, const QString &accountId)
{
    QJsonObject body = issued.toJson();
    body.insert(QLatin1String("account_id"), accountId);
    return body;
}

} // namespace

AuthRoutes::AuthRoutes(RouteContext &context) : m_context(context) { }

// Both handler shapes, with and without the request argument, go through JsonRoute::bind. The
// handlers are bound to this object, which must outlive the server's use of them.
void AuthRoutes::registerOn(httplib::Server &server)
{
    server.Post("/api/v1/auth/login", JsonRoute::bind(this, &AuthRoutes::login));
    server.Post("/api/v1/auth/register", JsonRoute::bind(this, &AuthRoutes::registerAccount));
    server.Post("/api/v1/auth/passphrase/signup", JsonRoute::bind(this, &AuthRoutes::passphraseSignup));
    server.Post("/api/v1/auth/passphrase/login", JsonRoute::bind(this, &AuthRoutes::passphraseLogin));
    server.Post("/api/v1/auth/oauth/google", JsonRoute::bind(this, &AuthRoutes::oauthGoogle));
    server.Post("/api/v1/auth/refresh", JsonRoute::bind(this, &AuthRoutes::refresh));
    server.Post("/api/v1/auth/logout", JsonRoute::bind(this, &AuthRoutes::logout));
}

// Reads the fields the sign-in and sign-up bodies share. It does not refuse anything itself, so
// callers must run rejectIfInvalid afterwards and before they use the result.
ClientIdentity AuthRoutes::readIdentity(BodyReader &body)
{
    ClientIdentity identity;
    identity.deviceLabel = body.string("device_label");
    identity.deviceId = body.string("device_id").trimmed();
    identity.platform = body.string("platform");
    identity.hwIdKind = body.string("hw_id_kind");
    // These three values are dropped here. The sign-up routes read the language again themselves
    // to store it on the new account.
    body.string("language");
    body.string("attestation_provider");
    body.string("attestation_token");
    return identity;
}

// Last step of both sign-ins, to be called only after the secret was verified, as nothing is
// verified here. Admitting the device and opening the session share one update, so a refused
// device gets no session.
void AuthRoutes::admitAndOpenSession(const httplib::Request &req, httplib::Response &res, const QString &accountId,
                                     const ClientIdentity &identity, int status)
{
    const QDateTime now = m_context.clock.now();
    const std::optional<IssuedTokens> issued =
        m_context.store.update([&](ServerState &state) -> std::optional<IssuedTokens> {
            // The account is looked up again because the caller found it in an earlier store
            // access and it may be gone since. That case ends in the same 403 as the device limit.
            Account *account = state.accountById(accountId);
            if (!account || !DeviceRegistry::admit(*account, identity, state.settings.deviceLimit, now))
                return std::nullopt;
            return SessionTokens::open(state, accountId, originOf(req, identity.deviceLabel), now);
        });
    if (!issued) {
        refuseDevice(res);
        return;
    }
    HttpJson::reply(res, status, sessionReply(*issued, accountId));
}

// Checks the password between two store calls: the first copies the id and hash out, the second,
// in admitAndOpenSession, opens the session. The password check itself thus runs outside the store
// callbacks.
void AuthRoutes::login(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    const QString email = Validation::normalizeEmail(body.string("email", true));
    const QString password = body.string("password", true);
    const ClientIdentity identity = readIdentity(body);
    if (body.rejectIfInvalid(res))
        return;

    const auto [accountId, passwordHash] = m_context.store.access([&](ServerState &state) {
        const Account *account = state.accountByEmail(email);
        return account ? std::pair(account->id, account->passwordHash) : std::pair(QString(), QString());
    });
    if (passwordHash.isEmpty()) {
        m_context.hasher.spendVerificationTime(password);
        refuseCredentials(res);
        return;
    }
    if (!m_context.hasher.verify(password, passwordHash)) {
        refuseCredentials(res);
        return;
    }
    admitAndOpenSession(req, res, accountId, identity, 200);
}

// Creates an e-mail account and signs it in at once. Cheap checks come first, then the hashing,
// then one update that adds the account, the referral and the session together.
void AuthRoutes::registerAccount(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    const QString email = Validation::normalizeEmail(body.string("email", true));
    const QString password = body.string("password", true);
    const QString referralCode = body.string("referral_code").trimmed().toUpper();
    const QString language = body.string("language");
    const ClientIdentity identity = readIdentity(body);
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
    const auto emailTaken = [&](ServerState &state) { return state.accountByEmail(email) != nullptr; };
    // This early look spares the hashing for an address already taken. It does not settle the
    // matter, as another request may register the address before the update below.
    if (m_context.store.access(emailTaken)) {
        HttpJson::error(res, 409, QStringLiteral("email_taken"), QStringLiteral("This e-mail is already registered"));
        return;
    }

    // Hashed ahead of the update to keep this work out of the store callback.
    const QString passwordHash = m_context.hasher.hash(password);
    const QDateTime now = m_context.clock.now();
    enum class Outcome { Created, Taken, DeviceLimit };
    IssuedTokens issued;
    QString accountId;
    const Outcome outcome = m_context.store.update([&](ServerState &state) {
        // The deciding check: it shares one update with the insertion, so of two sign-ups racing
        // for an address the second gets 409.
        if (emailTaken(state))
            return Outcome::Taken;
        Account account = AccountFactory::create(now);
        account.email = email;
        account.passwordHash = passwordHash;
        account.language = language;
        // The device is admitted to the still local account. A refusal returns before the state is
        // touched and leaves neither an account nor a referral behind.
        if (!DeviceRegistry::admit(account, identity, state.settings.deviceLimit, now))
            return Outcome::DeviceLimit;
        // A code that matches nobody is ignored and the sign-up goes on. The new account is not in
        // the map yet, so it cannot be credited as its own referrer.
        for (auto &[id, referrer] : state.accounts) {
            if (!referralCode.isEmpty() && referrer.referralCode == referralCode)
                referrer.invited.push_back({email, false, now, QStringLiteral("pending"), 7});
        }
        // The id is saved first because the account is moved from on the next line. The session is
        // opened only after the insertion, when the state holds the account.
        accountId = account.id;
        state.accounts.emplace(account.id, std::move(account));
        issued = SessionTokens::open(state, accountId, originOf(req, identity.deviceLabel), now);
        return Outcome::Created;
    });
    switch (outcome) {
    case Outcome::Taken:
        HttpJson::error(res, 409, QStringLiteral("email_taken"), QStringLiteral("This e-mail is already registered"));
        return;
    case Outcome::DeviceLimit:
        refuseDevice(res);
        return;
    case Outcome::Created:
        HttpJson::reply(res, 201, sessionReply(issued, accountId));
        return;
    }
}

// Creates an account without an e-mail, reached by a generated number and passphrase. The plain
// passphrase goes into the reply while the account keeps only its hash, so the client has to save
// it from this answer.
void AuthRoutes::passphraseSignup(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    body.string("passphrase"); // the client sends "": the server always generates one
    body.string("referral_code");
    const QString language = body.string("language");
    const ClientIdentity identity = readIdentity(body);
    if (body.rejectIfInvalid(res))
        return;

    const QString passphrase = Passphrase::generate();
    const QString passphraseHash = m_context.hasher.hash(passphrase);
    const QDateTime now = m_context.clock.now();
    QString accountId;
    QString accountNumber;
    const std::optional<IssuedTokens> issued =
        m_context.store.update([&](ServerState &state) -> std::optional<IssuedTokens> {
            Account account = AccountFactory::create(now);
            // Drawing and inserting the number happen in the same update, so no other sign-up can
            // take it between the check and the insertion.
            do {
                account.accountNumber = AccountNumber::generate();
            } while (state.accountByNumber(account.accountNumber));
            account.passphraseHash = passphraseHash;
            account.language = language;
            if (!DeviceRegistry::admit(account, identity, state.settings.deviceLimit, now))
                return std::nullopt;
            // Both values are copied out before the move, as the reply needs them after the
            // update.
            accountId = account.id;
            accountNumber = account.accountNumber;
            state.accounts.emplace(account.id, std::move(account));
            return SessionTokens::open(state, accountId, originOf(req, identity.deviceLabel), now);
        });
    if (!issued) {
        refuseDevice(res);
        return;
    }
    QJsonObject reply = sessionReply(*issued, accountId);
    reply.insert(QLatin1String("account_number"), AccountNumber::display(accountNumber));
    reply.insert(QLatin1String("passphrase"), passphrase);
    HttpJson::reply(res, 201, reply);
}

// Same course as login, with the account number in place of the e-mail. A malformed number
// normalises to an empty text and is not reported as bad input: it goes through the lookup and
// ends in the usual 401.
void AuthRoutes::passphraseLogin(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    const QString accountNumber = AccountNumber::normalize(body.string("account_number", true));
    const QString passphrase = Passphrase::normalize(body.string("passphrase", true));
    const ClientIdentity identity = readIdentity(body);
    if (body.rejectIfInvalid(res))
        return;

    const auto [accountId, passphraseHash] = m_context.store.access([&](ServerState &state) {
        const Account *account = state.accountByNumber(accountNumber);
        return account ? std::pair(account->id, account->passphraseHash) : std::pair(QString(), QString());
    });
    // Covers a number without an account as well as an account without a passphrase; both are
    // refused like a wrong passphrase.
    if (passphraseHash.isEmpty()) {
        m_context.hasher.spendVerificationTime(passphrase);
        refuseCredentials(res);
        return;
    }
    if (!m_context.hasher.verify(passphrase, passphraseHash)) {
        refuseCredentials(res);
        return;
    }
    admitAndOpenSession(req, res, accountId, identity, 200);
}

// The body is still read and checked, so a malformed request gets its input error and only a
// well-formed one gets the 503.
void AuthRoutes::oauthGoogle(httplib::Response &res, BodyReader &body)
{
    body.string("id_token", true);
    readIdentity(body);
    if (body.rejectIfInvalid(res))
        return;
    HttpJson::error(res, 503, QStringLiteral("google_signin_unavailable"),
                    QStringLiteral("This server cannot verify Google sign-in"));
}

// Swaps a refresh token for new tokens in one update. The reply has no account_id, unlike the
// sign-in replies, and every reason for refusal gets the same 401.
void AuthRoutes::refresh(httplib::Response &res, BodyReader &body)
{
    const QString refreshToken = body.string("refresh_token", true);
    if (body.rejectIfInvalid(res))
        return;
    const QDateTime now = m_context.clock.now();
    const std::optional<IssuedTokens> issued =
        m_context.store.update([&](ServerState &state) { return SessionTokens::rotate(state, refreshToken, now); });
    if (!issued) {
        HttpJson::error(res, 401, QStringLiteral("refresh_rejected"),
                        QStringLiteral("The refresh token is unknown, used, revoked or expired"));
        return;
    }
    HttpJson::reply(res, 200, issued->toJson());
}

// Ends the session that the refresh token belongs to. The token itself is the proof, so an expired
// access token does not keep a client from signing out.
void AuthRoutes::logout(httplib::Response &res, BodyReader &body)
{
    const QString refreshToken = body.string("refresh_token", true);
    if (body.rejectIfInvalid(res))
        return;
    const std::optional<QString> sessionId = m_context.store.update(
        [&](ServerState &state) { return SessionTokens::revokeByRefreshToken(state, refreshToken); });
    // Streams are dropped after the session is revoked in the store. In the other order, a client
    // could open a new stream with the session still valid.
    if (sessionId)
        m_context.streams.dropSessions({*sessionId});
    // The same answer for an unknown token: logout reveals nothing.
    HttpJson::noContent(res);
}
