// SPDX-License-Identifier: MIT
#include "SessionTokens.h"

#include "Secrets.h"

// Opens, rotates, checks and revokes sessions held in ServerState. A session carries the digest of
// its current refresh token, while access grants sit in their own map under the digest of the
// access token and point back by session id. Rotation replaces the digest inside the same session,
// so its id survives, and revoking a session removes its grants too. The caller passes in the time
// and holds the state lock throughout.
QJsonObject IssuedTokens::toJson() const
{
    return {{"access_token", accessToken},
            {"refresh_token", refreshToken},
            {"expires_in", expiresIn},
            {"token_type", "Bearer"}};
}

IssuedTokens SessionTokens::open(ServerState &state, const QString &accountId, const SessionOrigin &origin,
                                 const QDateTime &now)
{
    // Sweeping at each sign-in keeps sessions whose clients never came back from piling up.
    pruneExpired(state, now);
    Session session;
    session.id = Secrets::randomId(QStringLiteral("ses_"));
    session.accountId = accountId;
    session.deviceLabel = origin.deviceLabel.left(120);
    session.ipAddress = origin.ipAddress;
    session.userAgent = origin.userAgent.left(300);
    session.createdAt = now;
    session.lastUsedAt = now;
    session.expiresAt = now.addSecs(state.settings.refreshTtlSeconds);

    IssuedTokens issued;
    issued.sessionId = session.id;
    issued.refreshToken = Secrets::randomToken();
    session.refreshHash = Secrets::sha256Hex(issued.refreshToken);
    // The grant copies only the session's ids, so it can be made before the session enters the
    // map; the caller's lock hides the moment in between.
    issued.accessToken = issueAccessToken(state, session, now);
    issued.expiresIn = state.settings.accessTtlSeconds;
    state.sessions.emplace(session.id, session);
    return issued;
}

std::optional<IssuedTokens> SessionTokens::rotate(ServerState &state, const QString &refreshToken, const QDateTime &now)
{
    if (refreshToken.isEmpty())
        return std::nullopt;
    Session *session = state.sessionByRefreshHash(Secrets::sha256Hex(refreshToken));
    if (!session)
        return std::nullopt;
    // The end time itself counts as expired. The lapsed session is removed together with its
    // grants, not merely refused.
    if (session->expiresAt <= now) {
        revoke(state, session->id);
        return std::nullopt;
    }
    IssuedTokens issued;
    issued.sessionId = session->id;
    issued.refreshToken = Secrets::randomToken();
    // Overwriting the digest is what retires the presented token: a second use finds no session.
    // The expiry moves as well, so a session lasts as long as it is refreshed in time.
    session->refreshHash = Secrets::sha256Hex(issued.refreshToken);
    session->lastUsedAt = now;
    session->expiresAt = now.addSecs(state.settings.refreshTtlSeconds);
    issued.accessToken = issueAccessToken(state, *session, now);
    issued.expiresIn = state.settings.accessTtlSeconds;
    return issued;
}

std::optional<QString> SessionTokens::revokeByRefreshToken(ServerState &state, const QString &refreshToken)
{
    if (refreshToken.isEmpty())
        return std::nullopt;
    Session *session = state.sessionByRefreshHash(Secrets::sha256Hex(refreshToken));
    if (!session)
        return std::nullopt;
    // Copied because revoke() destroys the session this pointer refers to, and the id is still
    // returned afterwards.
    const QString id = session->id;
    revoke(state, id);
    return id;
}

void SessionTokens::revoke(ServerState &state, const QString &session)
{
    // A copy: the caller may hand the id of the very session erased here.
    const QString sessionId = session; // NOLINT(performance-unnecessary-copy-initialization)
    state.sessions.erase(sessionId);
    // Grants are keyed by token digest, so finding those of one session takes a full scan. erase()
    // gives the next valid iterator, which is why only the other branch advances.
    for (auto it = state.accessTokens.begin(); it != state.accessTokens.end();) {
        if (it->second.sessionId == sessionId)
            it = state.accessTokens.erase(it);
        else
            ++it;
    }
}

QStringList SessionTokens::revokeAll(ServerState &state, const QString &accountId)
{
    // The ids are collected first because revoke() erases from the map this loop walks.
    QStringList ids;
    for (const auto &[id, session] : state.sessions) {
        if (session.accountId == accountId)
            ids << id;
    }
    for (const QString &id : ids)
        revoke(state, id);
    return ids;
}

std::optional<AccessGrant> SessionTokens::authenticate(ServerState &state, const QString &accessToken,
                                                       const QDateTime &now)
{
    if (accessToken.isEmpty())
        return std::nullopt;
    const auto it = state.accessTokens.find(Secrets::sha256Hex(accessToken));
    if (it == state.accessTokens.end())
        return std::nullopt;
    // With the default of 900 seconds, a token issued at 12:00:00 is refused from 12:15:00 on.
    if (it->second.expiresAt <= now) {
        state.accessTokens.erase(it);
        return std::nullopt;
    }
    // A grant counts only while its session exists.
    const auto session = state.sessions.find(it->second.sessionId);
    if (session == state.sessions.end())
        return std::nullopt;
    session->second.lastUsedAt = now;
    return it->second;
}

void SessionTokens::pruneExpired(ServerState &state, const QDateTime &now)
{
    QStringList lapsed;
    for (const auto &[id, session] : state.sessions) {
        // An invalid date sorts before every valid one, so without the first test a session
        // lacking an expiry would be swept as lapsed.
        if (session.expiresAt.isValid() && session.expiresAt <= now)
            lapsed << id;
    }
    for (const QString &id : lapsed)
        revoke(state, id);
    forgetExpiredAccess(state, now);
}

void SessionTokens::forgetExpiredAccess(ServerState &state, const QDateTime &now)
{
    std::erase_if(state.accessTokens, [&](const auto &entry) { return entry.second.expiresAt <= now; });
}

QString SessionTokens::issueAccessToken(ServerState &state, const Session &session, const QDateTime &now)
{
    // Rotation leaves the previous access token valid until it expires, and
    // a token nobody presents again is not looked up again: without this a
    // client that only ever refreshes leaves one grant behind per refresh
    // for as long as the server runs.
    forgetExpiredAccess(state, now);
    QString token = Secrets::randomToken();
    state.accessTokens.emplace(Secrets::sha256Hex(token), AccessGrant{session.id, session.accountId,
                                                                      now.addSecs(state.settings.accessTtlSeconds)});
    return token;
}
