// SPDX-License-Identifier: MIT
#include "QrRoutes.h"

#include "AuthGuard.h"
#include "BodyReader.h"
#include "Clock.h"
#include "HttpJson.h"
#include "JsonRoute.h"
#include "Secrets.h"
#include "SessionTokens.h"
#include "StateStore.h"

#include <QJsonDocument>

namespace {

// Moves a QR sign-in from pending to approved to delivered, with the nonce as the key shared by
// both devices. Starting stores the nonce with an expiry, approving records the account and a
// label, and the next poll opens the session and marks the nonce delivered. Each step reads and
// changes the entry within one store access, then maps the outcome to a reply outside it. Entries
// outlive their expiry by this many seconds, so a late poll can still learn what happened to its
// nonce.
constexpr int ForgetAfterSeconds = 600;

// secsTo(now) turns positive once the expiry has passed. A login that expired at 12:00:00 is still
// kept at 12:10:00, where the difference is 600, and goes at 12:10:01. The sweep runs when a new
// login starts, so an idle server may hold old entries for longer.
void forgetStale(ServerState &state, const QDateTime &now)
{
    for (auto it = state.qrLogins.begin(); it != state.qrLogins.end();) {
        if (it->second.expiresAt.secsTo(now) > ForgetAfterSeconds)
            it = state.qrLogins.erase(it);
        else
            ++it;
    }
}

} // namespace

QrRoutes::QrRoutes(RouteContext &context) : m_context(context) { }

void QrRoutes::registerOn(httplib::Server &server)
{
    server.Post("/api/v1/auth/qr/start", JsonRoute::bind(this, &QrRoutes::start, JsonRoute::EmptyBody::NoFields));
    server.Get("/api/v1/auth/qr/poll", [this](const auto &req, auto &res) { poll(req, res); });
    server.Post("/api/v1/auth/qr/approve", JsonRoute::bind(m_context.auth, this, &QrRoutes::approve));
}

void QrRoutes::start(const httplib::Request &req, httplib::Response &res, BodyReader &body)
{
    // The value is not kept: the label of the later session comes from the approving request.
    body.string("device_label");
    if (body.rejectIfInvalid(res))
        return;

    const QDateTime now = m_context.clock.now();
    const QString nonce = Secrets::randomToken(24);
    const QString rateKey = QStringLiteral("qr_start:") + QString::fromStdString(req.remote_addr);
    const std::optional<int> ttl = m_context.store.access([&](ServerState &state) -> std::optional<int> {
        // The limit is counted per remote address and tested first, so a refused start stores no
        // nonce.
        if (!state.allowRate(rateKey, state.settings.qrStartsPerMinute, now))
            return std::nullopt;
        forgetStale(state, now);
        QrLogin login;
        login.expiresAt = now.addSecs(state.settings.qrTtlSeconds);
        state.qrLogins.emplace(nonce, login);
        return state.settings.qrTtlSeconds;
    });
    if (!ttl) {
        HttpJson::error(res, 429, QStringLiteral("qr_start_rate_limited"),
                        QStringLiteral("Too many QR sign-in attempts; wait a minute"));
        return;
    }
    // Uses the same now and lifetime as the stored entry, so the announced expiry equals the one
    // poll and approve test against.
    HttpJson::reply(res, 200,
                    {{"nonce", nonce}, {"expires_at", now.addSecs(*ttl).toSecsSinceEpoch()}, {"ttl_seconds", *ttl}});
}

void QrRoutes::poll(const httplib::Request &req, httplib::Response &res)
{
    const QString nonce = HttpJson::param(req, "nonce");
    if (nonce.isEmpty()) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("missing query parameter: nonce"));
        return;
    }
    const QDateTime now = m_context.clock.now();
    enum class Outcome { Unknown, Pending, Rejected, Expired, Used, Approved };
    QDateTime expiresAt;
    IssuedTokens issued;
    // Polls change nothing worth saving, so only a delivered session is saved.
    const Outcome outcome = m_context.store.access([&](ServerState &state) {
        const auto it = state.qrLogins.find(nonce);
        if (it == state.qrLogins.end())
            return Outcome::Unknown;
        QrLogin &login = it->second;
        // Copied out because the reply is written after the callback, when the reference to the
        // login must no longer be used.
        expiresAt = login.expiresAt;
        // The status is looked at before the clock, and expiry matters just for a pending login.
        // One approved in time is therefore still delivered to a poll that arrives after the
        // deadline, as long as the entry has not been swept.
        switch (login.status) {
        case QrLogin::Status::Rejected:
            return Outcome::Rejected;
        case QrLogin::Status::Delivered:
            return Outcome::Used;
        case QrLogin::Status::Pending:
            return now >= login.expiresAt ? Outcome::Expired : Outcome::Pending;
        case QrLogin::Status::Approved:
            break;
        }
        // The approving account may have been deleted since the approval; no session is opened
        // then.
        if (!state.accountById(login.approvingAccountId))
            return Outcome::Rejected;
        // Marking and opening happen in the same callback, so a repeated poll finds Delivered and
        // is told the code was used instead of getting a second session.
        login.status = QrLogin::Status::Delivered;
        // Address and user agent describe the polling device, which will own the session; the
        // label is the one recorded at approval.
        issued = SessionTokens::open(
            state, login.approvingAccountId,
            {login.approvedDeviceLabel, QString::fromStdString(req.remote_addr), HttpJson::header(req, "User-Agent")},
            now);
        return Outcome::Approved;
    });
    switch (outcome) {
    case Outcome::Unknown:
        HttpJson::error(res, 404, QStringLiteral("qr_nonce_unknown"));
        return;
    case Outcome::Pending:
        HttpJson::reply(res, 202, {{"status", "pending"}, {"expires_at", expiresAt.toSecsSinceEpoch()}});
        return;
    case Outcome::Rejected:
        HttpJson::error(res, 401, QStringLiteral("qr_rejected"));
        return;
    case Outcome::Expired:
        HttpJson::error(res, 410, QStringLiteral("qr_nonce_expired"));
        return;
    case Outcome::Used:
        HttpJson::error(res, 410, QStringLiteral("qr_nonce_used"),
                        QStringLiteral("This sign-in code has already been used"));
        return;
    case Outcome::Approved: {
        // Saved before the tokens go out, so the client does not receive a session that has yet to
        // be saved.
        m_context.store.saveNow();
        QJsonObject body = issued.toJson();
        body.insert(QLatin1String("status"), QStringLiteral("approved"));
        HttpJson::reply(res, 200, body);
        return;
    }
    }
}

void QrRoutes::approve(httplib::Response &res, BodyReader &body, const Principal &principal)
{
    const QString nonce = body.string("nonce", true);
    const QString deviceLabel = body.string("device_label");
    if (body.rejectIfInvalid(res))
        return;

    const QDateTime now = m_context.clock.now();
    enum class Outcome { Approved, RateLimited, Unknown, Used, Expired };
    const Outcome outcome = m_context.store.access([&](ServerState &state) {
        // Counted per account and tested before the lookup, so past the limit even an unknown
        // nonce gets 429.
        if (!state.allowRate(QStringLiteral("qr_approve:") + principal.accountId, state.settings.qrApprovalsPerMinute,
                             now))
            return Outcome::RateLimited;
        const auto it = state.qrLogins.find(nonce);
        if (it == state.qrLogins.end())
            return Outcome::Unknown;
        QrLogin &login = it->second;
        // A second approval cannot replace the first account. As this precedes the expiry test, an
        // approved nonce past its deadline answers 409, not 410.
        if (login.status != QrLogin::Status::Pending)
            return Outcome::Used;
        // The exact moment of expiry already counts as expired, the same boundary that poll uses.
        if (now >= login.expiresAt)
            return Outcome::Expired;
        login.status = QrLogin::Status::Approved;
        login.approvingAccountId = principal.accountId;
        // An empty label gets a fixed text; a longer one is cut to its first 120 characters.
        login.approvedDeviceLabel = deviceLabel.isEmpty() ? QStringLiteral("QR sign-in") : deviceLabel.left(120);
        return Outcome::Approved;
    });
    switch (outcome) {
    case Outcome::Approved:
        HttpJson::reply(res, 200, {{"ok", true}});
        return;
    case Outcome::RateLimited:
        HttpJson::error(res, 429, QStringLiteral("qr_approve_rate_limited"));
        return;
    case Outcome::Unknown:
        HttpJson::error(res, 404, QStringLiteral("qr_nonce_unknown"));
        return;
    case Outcome::Used:
        HttpJson::error(res, 409, QStringLiteral("qr_nonce_used"));
        return;
    case Outcome::Expired:
        HttpJson::error(res, 410, QStringLiteral("qr_nonce_expired"));
        return;
    }
}
