// SPDX-License-Identifier: MIT
#pragma once

#include "ServerState.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Who opened a session, as the sessions list shows it.
struct SessionOrigin {
    QString deviceLabel;
    QString ipAddress;
    QString userAgent;
};

// A freshly issued pair of tokens. The tokens exist in the clear only here,
// on their way into a response; the state keeps their digests.
struct IssuedTokens {
    QString sessionId;
    QString accessToken;
    QString refreshToken;
    int expiresIn = 0;

    QJsonObject toJson() const;
};

// Sessions and their tokens: short-lived access tokens and rotating refresh
// tokens. Every function runs on the locked state.
class SessionTokens {
public:
    static IssuedTokens open(ServerState &state, const QString &accountId, const SessionOrigin &origin,
                             const QDateTime &now);
    // Exchanges a current refresh token for a new pair; the presented token
    // stops working. None for an unknown, used, revoked or expired token.
    static std::optional<IssuedTokens> rotate(ServerState &state, const QString &refreshToken, const QDateTime &now);
    // Ends the session that holds this refresh token; gives its id, or none.
    static std::optional<QString> revokeByRefreshToken(ServerState &state, const QString &refreshToken);
    static void revoke(ServerState &state, const QString &sessionId);
    // Ends every session of an account; gives their ids.
    static QStringList revokeAll(ServerState &state, const QString &accountId);
    static std::optional<AccessGrant> authenticate(ServerState &state, const QString &accessToken,
                                                   const QDateTime &now);
    static void pruneExpired(ServerState &state, const QDateTime &now);

private:
    static void forgetExpiredAccess(ServerState &state, const QDateTime &now);
    static QString issueAccessToken(ServerState &state, const Session &session, const QDateTime &now);
};
