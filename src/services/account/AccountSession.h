// SPDX-License-Identifier: MIT
#pragma once

#include "AccountClock.h"
#include "AccountProviderSettings.h"
#include "AccountService.h"
#include "Generation.h"
#include "Session.h"
#include "SessionFileStore.h"
#include "SharedTask.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AccountServer;
class PreferencesStore;
class SecureStore;

// The signed-in session: its tokens in the secure store (importing the
// copies older versions kept in the preferences or a file), its renewal and
// the one path every authenticated call takes (withAccess: renew ahead of
// expiry, one retry after a 401, one renewal at a time, joined by every
// caller that needs one).
//
// generation() moves on whenever the session is replaced or ended, never
// when it is renewed: work that started for one session compares its stamp
// before applying a late answer.
class AccountSession : public QObject {
    Q_OBJECT
public:
    // An authenticated call: the service and a valid access token.
    template<typename T>
    using Authorized = std::function<QCoro::Task<T>(AccountService &, QString)>;

    static inline const QString AccessTokenKey = QStringLiteral("halvex.account.access_token");
    static inline const QString RefreshTokenKey = QStringLiteral("halvex.account.refresh_token");
    static inline const QString AccessExpiresAtKey = QStringLiteral("halvex.account.access_expires_at");
    // The three secure-store entries of the session, in the order written.
    static inline const QStringList Keys{AccessTokenKey, RefreshTokenKey, AccessExpiresAtKey};

    AccountSession(SecureStore &secureStore, PreferencesStore &preferences, const AccountServer &server,
                   const QString &appSupportDir, AccountClock clock, const AccountProviderSettings &settings,
                   QObject *parent = nullptr);

    const std::optional<Session> &current() const { return m_session; }
    Generation::Stamp stamp() const { return m_generation.stamp(); }
    // Whether the access token is within the renewal margin of its expiry.
    bool expiresSoon() const;

    // Takes the stored session, if any, as the current one.
    QCoro::Task<void> load();
    // While there is no session: reads the stored one again (the keyring
    // was locked at start and has been unlocked since) and takes it; true
    // when it did.
    QCoro::Task<bool> reloadIfSignedOut();
    // Makes `session` the current one (in memory at once).
    void replace(const Session &session);
    // Writes `session` to the secure store; false (logged) when it could not.
    QCoro::Task<bool> store(Session session);
    // Forgets the session in memory at once; erase() removes it from storage.
    void end();
    QCoro::Task<void> erase();

    // Runs an authenticated call with a valid access token: renews the
    // session first when it expires soon (a failure other than
    // AuthException is ignored there), and after an ApiException 401 renews
    // it and runs the call once more. AuthException "not_logged_in" without
    // a session or a service.
    template<typename T>
    QCoro::Task<T> withAccess(Authorized<T> operation);
    QCoro::Task<void> withAccess(Authorized<void> operation);

    // The running renewal, or a new one; every caller joins the same. Throws
    // AuthException "not_logged_in" when the session it renewed was replaced
    // or ended before the answer came.
    QCoro::Task<Session> renew();

signals:
    // Replaced, ended or loaded; a renewal is silent.
    void changed();

private:
    QCoro::Task<void> runWithAccess(Authorized<void> operation);
    QCoro::Task<void> renewAheadOfExpiry();
    QCoro::Task<Session> runRenewal(QString refreshToken, Generation::Stamp renewal, Generation::Stamp session);
    QCoro::Task<Session> renewWithRecovery(QString refreshToken);
    QCoro::Task<std::optional<Session>> readStored();

    template<typename T>
    static QCoro::Task<void> keepResult(Authorized<T> operation, std::shared_ptr<std::optional<T>> out,
                                        AccountService &service, QString accessToken);

    SecureStore &m_secureStore;
    PreferencesStore &m_preferences;
    const AccountServer &m_server;
    SessionFileStore m_sessionFile;
    AccountClock m_clock;
    const AccountProviderSettings &m_settings;

    std::optional<Session> m_session;
    Generation m_generation;
    // The running renewal and the generation of renewals: a finished run
    // clears the slot only while no newer renewal has taken it.
    std::optional<SharedTask<Session>> m_renewal;
    Generation m_renewals;
    // The refresh token of the last renewal that got no answer (given up, or
    // the connection lost): the server may have spent it, so its rejection
    // afterwards is no proof that the server ended the session.
    std::optional<QString> m_unansweredRefreshToken;
};

template<typename T>
QCoro::Task<void> AccountSession::keepResult(Authorized<T> operation, std::shared_ptr<std::optional<T>> out,
                                             AccountService &service, QString accessToken)
{
    // The token is moved once, into the call; the checker reads the
    // coroutine's frame as a second use.
    // NOLINTNEXTLINE(bugprone-use-after-move)
    out->emplace(co_await operation(service, std::move(accessToken)));
}

template<typename T>
QCoro::Task<T> AccountSession::withAccess(Authorized<T> operation)
{
    auto result = std::make_shared<std::optional<T>>();
    Authorized<void> call = [operation, result](AccountService &service, QString accessToken) {
        return keepResult<T>(operation, result, service, std::move(accessToken));
    };
    co_await runWithAccess(std::move(call));
    co_return std::move(**result);
}
