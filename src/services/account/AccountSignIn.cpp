// SPDX-License-Identifier: MIT
#include "AccountSignIn.h"

#include "AccountServer.h"
#include "AccountSession.h"
#include "ApiException.h"
#include "AuthException.h"
#include "ErrorLogText.h"
#include "HttpClientException.h"
#include "ResponseFormatException.h"
#include "services/device/DeviceIdService.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"

#include <QPointer>

namespace {

// Runs every kind of sign-in through signIn(): it gets the device identity, sends the request and
// then either records an error code or makes the session current, stores it and waits for the
// settle step. Each run takes a stamp of m_attempt; a cancel or a newer sign-in moves that on, and
// a run that finds its stamp outdated after the request drops the outcome. m_busy and m_error
// describe the newest run, and changed() tells listeners about them. adopt() takes a session that
// is already at hand and leaves this state alone.
const QString ServerUrlMissing = QStringLiteral("server_url_missing");

} // namespace

AccountSignIn::AccountSignIn(const AccountServer &server, AccountSession &session, DeviceIdService &deviceIds,
                             const AccountProviderSettings &settings, Settle settle, QObject *parent)
    : QObject(parent), m_server(server), m_session(session), m_deviceIds(deviceIds), m_settings(settings),
      m_settle(std::move(settle))
{
}

// Does not stop a request under way: its run finds the outdated stamp when the answer comes and
// logs out the session it was given. Once signIn() has made the session current, a cancel only
// ends the busy time and the session stays.
void AccountSignIn::cancel()
{
    if (!m_busy)
        return;
    m_attempt.advance();
    m_busy = false;
    emit changed();
}

// The pointer must hold an exception, since rethrowing a null one is undefined. It is rethrown
// only so that the catch clauses can sort it by type.
QString AccountSignIn::classifyTransportError(std::exception_ptr error, const QString &operation)
{
    consoleLog(QStringLiteral("[account] %1 failed: %2\n").arg(operation, ErrorLogText::of(error)));
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        return QStringLiteral("server_error");
    } catch (const HttpClientException &) {
        // Socket, TLS and time-out failures alike.
        return QStringLiteral("network_error");
    } catch (const ResponseFormatException &) {
        return QStringLiteral("server_error");
    } catch (...) {
        return QStringLiteral("unexpected_error");
    }
}

void AccountSignIn::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    emit changed();
}

// R is the endpoint's own result, and sessionOf picks the session out of it. The callables are
// taken by value because they are used after waits, when the caller's objects may be gone.
template<typename R>
QCoro::Task<std::optional<R>> AccountSignIn::signIn(
    QString operation, std::function<QCoro::Task<R>(AccountService &, DeviceIdentity)> request,
    std::function<Session(const R &)> sessionOf)
{
    const std::shared_ptr<AccountService> service = m_server.service();
    if (!service) {
        m_error = ServerUrlMissing;
        emit changed();
        co_return std::nullopt;
    }
    QPointer<AccountSignIn> self(this);
    DeviceIdService *deviceIds = &m_deviceIds;
    // Outdates any earlier run before this one takes its stamp, so the later of two overlapping
    // sign-ins decides the flag and the error.
    m_attempt.advance();
    const Generation::Stamp attempt = m_attempt.stamp();
    m_busy = true;
    m_error.reset();
    emit changed();

    std::optional<R> result;
    QString failure;
    try {
        // A cancel during this wait ends the run before anything was sent, so there is no session
        // to log out.
        const DeviceIdentity identity = co_await deviceIds->get();
        if (!self || !attempt.current())
            co_return std::nullopt;
        result = co_await request(*service, identity);
    } catch (const AuthException &error) {
        failure = error.code();
    } catch (...) {
        failure = classifyTransportError(std::current_exception(), operation);
    }
    if (!self)
        co_return std::nullopt;
    if (!attempt.current()) {
        // Cancelled meanwhile: a session the server opened is not kept.
        if (result)
            startDetached(service->logout(sessionOf(*result).refreshToken, m_settings.logoutLimit));
        co_return std::nullopt;
    }
    if (!failure.isEmpty()) {
        // Both fields are set before the signal, so a listener never sees the error while the flag
        // still says busy.
        m_error = failure;
        m_busy = false;
        emit changed();
        co_return std::nullopt;
    }

    const Session session = sessionOf(*result);
    // In memory first, then in storage. A failed write is logged by store() and does not fail the
    // sign-in.
    m_session.replace(session);
    // Taken before the next wait, so it stands for this very session and shows later whether it
    // was replaced or ended.
    const Generation::Stamp taken = m_session.stamp();
    co_await m_session.store(session);
    if (!self)
        co_return std::nullopt;
    co_await m_settle();
    if (!self)
        co_return std::nullopt;
    // A sign-out or a cancel meanwhile has ended this sign-in's busy time
    // already, and a newer sign-in owns the flag now.
    if (taken.current() && attempt.current()) {
        m_busy = false;
        emit changed();
    }
    // Returned even if a sign-out came during the settle step: it says that the sign-in succeeded,
    // not that its session is still current.
    co_return result;
}

QCoro::Task<bool> AccountSignIn::signInForSession(
    QString operation, std::function<QCoro::Task<Session>(AccountService &, DeviceIdentity)> request)
{
    std::function<Session(const Session &)> same = [](const Session &session) { return session; };
    const std::optional<Session> session =
        co_await signIn<Session>(std::move(operation), std::move(request), std::move(same));
    co_return session.has_value();
}

QCoro::Task<bool> AccountSignIn::login(const QString &email, const QString &language, const QString &password)
{
    // The strings are captured by value, here and in the sign-ins below, because the request is
    // made only after the wait for the device identity.
    return signInForSession(QStringLiteral("login"),
                            [email, language, password](AccountService &service, DeviceIdentity identity) {
                                return service.login(identity, email, language, password);
                            });
}

QCoro::Task<bool> AccountSignIn::registerAccount(const QString &email, const QString &language, const QString &password)
{
    return signInForSession(QStringLiteral("register"),
                            [email, language, password](AccountService &service, DeviceIdentity identity) {
                                return service.registerAccount(identity, email, language, password);
                            });
}

QCoro::Task<bool> AccountSignIn::passphraseLogin(const QString &accountNumber, const QString &language,
                                                 const QString &passphrase)
{
    return signInForSession(QStringLiteral("passphrase_login"),
                            [accountNumber, language, passphrase](AccountService &service, DeviceIdentity identity) {
                                return service.passphraseLogin(accountNumber, identity, language, passphrase);
                            });
}

QCoro::Task<bool> AccountSignIn::oauthGoogle(const QString &idToken, const QString &language)
{
    return signInForSession(QStringLiteral("oauth_google"),
                            [idToken, language](AccountService &service, DeviceIdentity identity) {
                                return service.oauthGoogle(identity, idToken, language);
                            });
}

QCoro::Task<std::optional<PassphraseSignupResult>> AccountSignIn::passphraseSignup(const QString &language)
{
    std::function<QCoro::Task<PassphraseSignupResult>(AccountService &, DeviceIdentity)> request =
        [language](AccountService &service, DeviceIdentity identity) {
            return service.passphraseSignup(identity, language);
        };
    // The caller gets the whole signup result back, while only the session inside it is made
    // current and stored.
    std::function<Session(const PassphraseSignupResult &)> sessionOf = [](const PassphraseSignupResult &result) {
        return result.session;
    };
    return signIn<PassphraseSignupResult>(QStringLiteral("passphrase_signup"), std::move(request),
                                          std::move(sessionOf));
}

// Leaves m_attempt alone, so a sign-in under way is not outdated by it. False means only that this
// object went away during a wait; the session had been made current before that.
QCoro::Task<bool> AccountSignIn::adopt(Session session)
{
    QPointer<AccountSignIn> self(this);
    m_session.replace(session);
    co_await m_session.store(session);
    if (!self)
        co_return false;
    co_await m_settle();
    if (!self)
        co_return false;
    emit changed();
    co_return true;
}
