// SPDX-License-Identifier: MIT
#include "AuthGuard.h"

#include "Clock.h"
#include "HttpJson.h"
#include "SessionTokens.h"
#include "StateStore.h"

// Turns a request's bearer token into the account and session it stands for, or answers 401. wrap
// puts require in front of a handler, so the handler runs only with a Principal and a refused
// request is already answered. Wrapped handlers keep a pointer to this guard, which must outlive
// the server they are registered on.
AuthGuard::AuthGuard(StateStore &store, Clock &clock) : m_store(store), m_clock(clock) { }

std::optional<Principal> AuthGuard::require(const httplib::Request &req, httplib::Response &res) const
{
    const QString token = HttpJson::bearerToken(req);
    const QDateTime now = m_clock.now();
    // The grant is returned by value, so it can be used after the store access ends.
    const std::optional<AccessGrant> grant =
        m_store.access([&](ServerState &state) { return SessionTokens::authenticate(state, token, now); });
    if (!grant) {
        res.set_header("WWW-Authenticate", "Bearer");
        HttpJson::error(res, 401, QStringLiteral("unauthorized"),
                        token.isEmpty() ? QStringLiteral("A bearer token is required")
                                        : QStringLiteral("The access token is invalid or expired"));
        return std::nullopt;
    }
    return Principal{grant->accountId, grant->sessionId};
}

httplib::Server::Handler AuthGuard::wrap(AuthedHandler handler) const
{
    return [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        if (const std::optional<Principal> principal = require(req, res))
            handler(req, res, *principal);
    };
}
