// SPDX-License-Identifier: MIT
#include "AccountSession.h"

#include "AccountServer.h"
#include "ApiException.h"
#include "AuthException.h"
#include "HttpClientException.h"
#include "services/storage/PreferencesStore.h"
#include "services/storage/SecureStore.h"
#include "util/ConsoleLog.h"

#include <QPointer>

namespace {

// Keeps the session in memory and in the secure store, and renews it for the calls that need an
// access token. A call enters through runWithAccess(), which may go through renew() and
// runRenewal() to renewWithRecovery(). The coroutines can outlive the object, so a QPointer is
// tested after a wait before members are touched again. Generation stamps tell whether the session
// a late answer belongs to is still the current one: replacing, ending or loading a session moves
// the generation on, a renewal does not.
const QString NotLoggedIn = QStringLiteral("not_logged_in");

// An empty string counts as a missing entry, so an older copy can still fill it.
std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        return value;
    return std::nullopt;
}

} // namespace

AccountSession::AccountSession(SecureStore &secureStore, PreferencesStore &preferences, const AccountServer &server,
                               const QString &appSupportDir, AccountClock clock,
                               const AccountProviderSettings &settings, QObject *parent)
    : QObject(parent), m_secureStore(secureStore), m_preferences(preferences), m_server(server),
      m_sessionFile(appSupportDir), m_clock(std::move(clock)), m_settings(settings)
{
}

// The comparison is strict: with a margin of 60 seconds at 12:00:00, a token that expires at
// 12:00:59 is due and one that expires at 12:01:00 is not. Without a session the answer is false.
bool AccountSession::expiresSoon() const
{
    return m_session && m_session->expiresAt < m_clock().addSecs(m_settings.refreshAhead.count());
}

// ---- Storage ----------------------------------------------------------------------

QCoro::Task<void> AccountSession::load()
{
    QPointer<AccountSession> self(this);
    std::optional<Session> stored = co_await readStored();
    if (!self)
        co_return;
    // Finding nothing stored is a result too: the generation moves on and changed() is emitted
    // even when there is no session.
    m_session = std::move(stored);
    m_generation.advance();
    emit changed();
}

QCoro::Task<bool> AccountSession::reloadIfSignedOut()
{
    if (m_session)
        co_return false;
    QPointer<AccountSession> self(this);
    std::optional<Session> stored = co_await readStored();
    // Signed in meanwhile by the user: that session stands.
    if (!self || !stored || m_session)
        co_return false;
    m_session = std::move(stored);
    m_generation.advance();
    emit changed();
    co_return true;
}

void AccountSession::replace(const Session &session)
{
    m_session = session;
    m_generation.advance();
    emit changed();
}

void AccountSession::end()
{
    m_session.reset();
    m_unansweredRefreshToken.reset();
    m_generation.advance();
    emit changed();
}

QCoro::Task<std::optional<Session>> AccountSession::readStored()
{
    QPointer<AccountSession> self(this);
    SecureStore &secureStore = m_secureStore;
    std::optional<QString> values[3];
    for (int i = 0; i < 3; ++i) {
        const SecureStoreResult result = co_await secureStore.read(Keys[i]);
        if (!self)
            co_return std::nullopt;
        if (result.ok()) {
            values[i] = result.value;
        } else if (!result.notFound()) {
            consoleLog(QStringLiteral("AccountProvider: secure_storage read failed: %1 %2\n")
                           .arg(SecureStoreResult::statusName(result.status), result.error));
            // Entries not read by now stay empty, and the older copies below may still fill them.
            break;
        }
    }
    if (!self)
        co_return std::nullopt;
    std::optional<QString> &access = values[0];
    std::optional<QString> &refresh = values[1];
    std::optional<QString> &expires = values[2];
    access = nonEmpty(access);
    refresh = nonEmpty(refresh);

    bool imported = false;
    if (!access || !refresh) {
        // Fills gaps only, entry by entry, and notes that something came from an older copy. The
        // preferences are asked before the file, so they win where both have a value. A missing
        // expiry alone does not lead here; the older copies are opened only while a token is
        // missing.
        const auto fill = [&imported](std::optional<QString> &target, const std::optional<QString> &source) {
            if (!target && source) {
                target = source;
                imported = true;
            }
        };
        fill(access, nonEmpty(m_preferences.string(AccessTokenKey)));
        fill(refresh, nonEmpty(m_preferences.string(RefreshTokenKey)));
        fill(expires, nonEmpty(m_preferences.string(AccessExpiresAtKey)));
        if (!access || !refresh) {
            if (const std::optional<SessionFileStore::Contents> file = m_sessionFile.read()) {
                fill(access, file->access);
                fill(refresh, file->refresh);
                fill(expires, nonEmpty(file->expires));
            }
        }
    }
    if (!access || !refresh)
        co_return std::nullopt;

    Session session{*access, *refresh, Session::parseExpiry(expires.value_or(QString()))};
    // An expiry that gives no valid time does not cost the user the session: it gets the default
    // lifetime, counted from now.
    if (!session.expiresAt.isValid())
        session.expiresAt = m_clock().addSecs(Session::DefaultLifetimeSeconds);
    if (imported) {
        const bool stored = co_await store(session);
        // The older copies go only once all three entries are in the secure store. After a failed
        // write they stay for the next start, and the session is returned either way.
        if (stored && self) {
            for (const QString &key : Keys)
                m_preferences.remove(key);
            m_sessionFile.remove();
        }
    }
    co_return session;
}

// Takes the session by value because the coroutine still reads it after waits, when the caller's
// object may be gone. Writing stops at the first failure, so after a false the earlier entries may
// already hold the new values.
QCoro::Task<bool> AccountSession::store(Session session)
{
    QPointer<AccountSession> self(this);
    SecureStore &secureStore = m_secureStore;
    const QString values[3] = {session.accessToken, session.refreshToken, Session::expiryText(session.expiresAt)};
    try {
        for (int i = 0; i < 3; ++i) {
            if (!self)
                co_return false;
            const SecureStoreResult result = co_await secureStore.write(Keys[i], values[i]);
            if (!result.ok()) {
                consoleLog(QStringLiteral("[account] secure storage write failed: %1 %2\n")
                               .arg(SecureStoreResult::statusName(result.status), result.error));
                co_return false;
            }
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] secure storage write failed (unexpected): %1\n")
                       .arg(QString::fromUtf8(error.what())));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> AccountSession::erase()
{
    QPointer<AccountSession> self(this);
    SecureStore &secureStore = m_secureStore;
    for (const QString &key : Keys) {
        const SecureStoreResult result = co_await secureStore.remove(key);
        if (!self)
            co_return;
        // An entry that is already gone is not a failure.
        if (!result.ok() && !result.notFound())
            break;
    }
    if (!self)
        co_return;
    // Done even when the secure store refused a removal above: a copy left here would be imported
    // by the next readStored() and bring the session back.
    m_sessionFile.remove();
    for (const QString &key : Keys)
        m_preferences.remove(key);
}

// ---- Authenticated calls ------------------------------------------------------------

QCoro::Task<void> AccountSession::withAccess(Authorized<void> operation)
{
    return runWithAccess(std::move(operation));
}

QCoro::Task<void> AccountSession::runWithAccess(Authorized<void> operation)
{
    // This pointer keeps the service alive for both runs of the operation, even if the server
    // object gets another one meanwhile.
    const std::shared_ptr<AccountService> service = m_server.service();
    if (!m_session || !service)
        throw AuthException(NotLoggedIn, 401);
    QPointer<AccountSession> self(this);

    if (expiresSoon()) {
        co_await renewAheadOfExpiry();
        if (!self || !m_session)
            throw AuthException(NotLoggedIn, 401);
    }

    // co_await is not allowed inside a catch handler, so the handler only lets a 401 through, and
    // the renewal and the second run follow after it.
    bool unauthorized = false;
    try {
        co_await operation(*service, m_session->accessToken);
        co_return;
    } catch (const ApiException &error) {
        if (error.statusCode() != 401)
            throw;
        unauthorized = true;
    }
    Q_ASSERT(unauthorized);
    if (!self)
        throw AuthException(NotLoggedIn, 401);
    const Session renewed = co_await renew();
    // Uses the token renew() returned, as this object may be gone by now. A second 401 goes to the
    // caller. The operation can run twice, so it must not use up what it captured.
    co_await operation(*service, renewed.accessToken);
}

QCoro::Task<void> AccountSession::renewAheadOfExpiry()
{
    try {
        co_await renew();
    } catch (const AuthException &) {
        throw;
    } catch (...) {
        // Network or server trouble: the current token may still work.
    }
}

// ---- Renewal -------------------------------------------------------------------------

QCoro::Task<Session> AccountSession::renew()
{
    // Callers that find the slot taken wait for the same run; sending the refresh token a second
    // time could get it refused as spent.
    if (!m_renewal) {
        if (!m_session || !m_server.service())
            throw AuthException(NotLoggedIn, 401);
        // Advanced before the stamp is taken, so the run carries the number of its own slot and
        // can tell later whether the slot is still its own.
        m_renewals.advance();
        m_renewal = SharedTask<Session>::start(runRenewal(m_session->refreshToken, m_renewals.stamp(), stamp()));
    }
    // A copy of the handle, because the run empties m_renewal on its way out while callers are
    // still waiting for the result.
    const SharedTask<Session> flight = *m_renewal;
    QPointer<AccountSession> self(this);
    try {
        co_return co_await flight.result();
    } catch (...) {
        // A renewal that failed before it was recorded must not stay joinable.
        if (self && m_renewal && *m_renewal == flight)
            m_renewal.reset();
        throw;
    }
}

QCoro::Task<Session> AccountSession::runRenewal(QString refreshToken, Generation::Stamp renewal,
                                                Generation::Stamp session)
{
    QPointer<AccountSession> self(this);
    std::optional<Session> renewed;
    // Kept instead of thrown at once, so that a failed run also clears the slot and the next
    // caller can start a new one.
    std::exception_ptr failure;
    try {
        renewed = co_await renewWithRecovery(refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (renewed && self && session.current()) {
        // The result is not looked at: store() logs a failure, and the renewed session is taken
        // into memory all the same. The stamp is tested again afterwards because the user may have
        // signed out during the write.
        co_await store(*renewed);
        if (self && session.current())
            m_session = renewed;
    }
    if (self && renewal.current())
        m_renewal.reset();
    if (failure)
        std::rethrow_exception(failure);
    // Signed out or signed in anew meanwhile: this renewal belongs to a
    // session that is gone, so nothing may run with it.
    if (!self || !session.current())
        throw AuthException(NotLoggedIn, 401);
    co_return *renewed;
}

// A refusal is judged in a fixed order: a different token in the store is tried once, then a token
// whose earlier renewal got no answer keeps the session, and only then does the refusal reach the
// caller. Other failures are passed on without recovery.
QCoro::Task<Session> AccountSession::renewWithRecovery(QString refreshToken)
{
    const std::shared_ptr<AccountService> service = m_server.service();
    if (!service)
        throw AuthException(NotLoggedIn, 401);
    QPointer<AccountSession> self(this);
    std::exception_ptr rejection;
    try {
        co_return co_await service->refresh(refreshToken);
    } catch (const AuthException &) {
        rejection = std::current_exception();
    } catch (const HttpClientException &) {
        // The server may have renewed the session and the answer was lost.
        if (self)
            m_unansweredRefreshToken = refreshToken;
        throw;
    }
    if (!self)
        std::rethrow_exception(rejection);
    // Another run may have renewed the session and stored a newer token.
    const std::optional<Session> stored = co_await readStored();
    // If token A was refused and the store holds B, B is tried and its outcome is final. If the
    // store holds A or nothing, the refusal still has to be judged below.
    if (stored && stored->refreshToken != refreshToken)
        co_return co_await service->refresh(stored->refreshToken);
    if (self && m_unansweredRefreshToken == refreshToken) {
        // Most likely our own lost renewal spent the token. Signing out here
        // would stop the tunnel and forget the account for a fault of the
        // link; the session stays, and a later start decides afresh.
        consoleLog(QStringLiteral("[account] renewal refused for a token whose earlier renewal went unanswered; "
                                  "the session is kept\n"));
        // Not an AuthException, so renewAheadOfExpiry() ignores it and the call still runs with
        // the current access token.
        throw ApiException(QStringLiteral("refresh_unconfirmed"), 401);
    }
    std::rethrow_exception(rejection);
}
