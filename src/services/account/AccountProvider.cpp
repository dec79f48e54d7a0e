// SPDX-License-Identifier: MIT
#include "AccountProvider.h"

#include "ApiException.h"
#include "AuthException.h"
#include "CoalescedRefresh.h"
#include "ErrorLogText.h"
#include "HttpClientException.h"
#include "ResponseFormatException.h"
#include "StateException.h"
#include "services/core/HalvexBridge.h"
#include "services/host/HostPlatform.h"
#include "services/storage/PreferencesStore.h"
#include "services/storage/SecureStore.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString NotLoggedIn = QStringLiteral("not_logged_in");
const QString ServerUrlMissing = QStringLiteral("server_url_missing");

// The three secure-store entries of the session, in the order written.
const QStringList SessionKeys{AccountProvider::AccessTokenKey, AccountProvider::RefreshTokenKey,
                              AccountProvider::AccessExpiresAtKey};

std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        return value;
    return std::nullopt;
}

} // namespace

AccountProvider::AccountProvider(PreferencesStore &preferences, SecureStore &secureStore, HalvexBridge &bridge,
                                 HostPlatform &host, Clock clock, AccountProviderSettings settings, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secureStore(secureStore)
    , m_bridge(bridge)
    , m_host(host)
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
    , m_settings(std::move(settings))
    , m_sessionFile(host.appSupportDir())
    , m_deviceIds(new DeviceIdService(secureStore, host, this))
    , m_billing(new AccountBilling(*this))
    , m_streamRefreshes(new CoalescedRefresh([this] { return refreshConfig(); }, this))
{
    connect(m_billing, &AccountBilling::changed, this, &AccountProvider::changed);
}

AccountProvider::~AccountProvider() = default;

// ---- Base URL ---------------------------------------------------------------

QString AccountProvider::webOrigin() const
{
    QString url = m_serverUrl.value_or(QString());
    if (url.isEmpty())
        url = defaultServerUrl();
    if (url.endsWith(QLatin1String("/api")))
        url.chop(4);
    return url;
}

void AccountProvider::settleBaseUrl()
{
    m_serverUrl = m_preferences.string(ServerUrlKey);
    const QString builtIn = defaultServerUrl();
    if (!builtIn.isEmpty() && builtIn != m_serverUrl) {
        m_serverUrl = builtIn;
        m_preferences.setString(ServerUrlKey, builtIn);
    }
    m_service = m_serverUrl && !m_serverUrl->isEmpty() ? createService(*m_serverUrl) : nullptr;
}

std::shared_ptr<AccountService> AccountProvider::createService(const QString &baseUrl) const
{
    std::shared_ptr<AccountService> service =
        AccountService::create(baseUrl, m_host.deviceLabel(), m_clock, m_settings.headerLimit);
    service->client().setAnswerLimit(m_settings.answerLimit);
    service->setRefreshLimit(m_settings.refreshLimit);
    return service;
}

QCoro::Task<void> AccountProvider::setServerUrl(const QString &url)
{
    return switchServer(url);
}

QCoro::Task<void> AccountProvider::switchServer(QString url)
{
    const QString trimmed = url.trimmed();
    if (m_serverUrl.value_or(QString()) == trimmed)
        co_return;
    QPointer<AccountProvider> self(this);
    co_await clearSessionLocal();
    if (!self)
        co_return;
    m_serverUrl = trimmed;
    m_service = trimmed.isEmpty() ? nullptr : createService(trimmed);
    m_preferences.setString(ServerUrlKey, trimmed);
    emit changed();
}

// ---- Loading ----------------------------------------------------------------

QCoro::Task<void> AccountProvider::load()
{
    QPointer<AccountProvider> self(this);
    settleBaseUrl();
    std::optional<Session> stored = co_await readStoredSession();
    if (!self)
        co_return;
    m_session = std::move(stored);
    readProfileCache();
    loadCachedAccountData();
    m_loaded = true;
    emit changed();
    if (m_session && m_service)
        startDetached(pullMe());
    if (m_service)
        startLocationLoad();
}

QCoro::Task<void> AccountProvider::reloadStoredSession()
{
    if (m_session || !m_loaded)
        co_return;
    QPointer<AccountProvider> self(this);
    std::optional<Session> stored = co_await readStoredSession();
    // Signed in meanwhile by the user: that session stands.
    if (!self || !stored || m_session)
        co_return;
    m_session = std::move(stored);
    readProfileCache();
    emit changed();
    if (m_service)
        startDetached(pullMe());
}

void AccountProvider::readProfileCache()
{
    const std::optional<QString> text = m_preferences.string(MeCacheKey);
    if (!text)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return;
    try {
        m_me = MeResponse::fromJson(document.object());
    } catch (const std::exception &) {
        // A damaged cache only means no profile until the first pull.
    }
}

void AccountProvider::writeProfileCache(const MeResponse &me)
{
    m_preferences.setString(MeCacheKey,
                            QString::fromUtf8(QJsonDocument(me.toCacheJson()).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<Session>> AccountProvider::readStoredSession()
{
    QPointer<AccountProvider> self(this);
    SecureStore &secureStore = m_secureStore;
    std::optional<QString> values[3];
    for (int i = 0; i < 3; ++i) {
        const SecureStoreResult result = co_await secureStore.read(SessionKeys[i]);
        if (!self)
            co_return std::nullopt;
        if (result.ok()) {
            values[i] = result.value;
        } else if (!result.notFound()) {
            consoleLog(QStringLiteral("AccountProvider: secure_storage read failed: %1 %2\n")
                           .arg(SecureStoreResult::statusName(result.status), result.error));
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
    if (!session.expiresAt.isValid())
        session.expiresAt = m_clock().addSecs(Session::DefaultLifetimeSeconds);
    if (imported) {
        const bool stored = co_await tryStoreSession(session);
        if (stored && self) {
            for (const QString &key : SessionKeys)
                m_preferences.remove(key);
            m_sessionFile.remove();
        }
    }
    co_return session;
}

// ---- Session storage ----------------------------------------------------------

QCoro::Task<bool> AccountProvider::storeSession(Session session)
{
    QPointer<AccountProvider> self(this);
    SecureStore &secureStore = m_secureStore;
    const QString values[3] = {session.accessToken, session.refreshToken, Session::expiryText(session.expiresAt)};
    for (int i = 0; i < 3; ++i) {
        if (!self)
            co_return false;
        const SecureStoreResult result = co_await secureStore.write(SessionKeys[i], values[i]);
        if (!result.ok()) {
            consoleLog(QStringLiteral("[account] secure storage write failed: %1 %2\n")
                           .arg(SecureStoreResult::statusName(result.status), result.error));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> AccountProvider::tryStoreSession(Session session)
{
    try {
        co_return co_await storeSession(std::move(session));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] secure storage write failed (unexpected): %1\n")
                       .arg(QString::fromUtf8(error.what())));
    }
    co_return false;
}

QCoro::Task<void> AccountProvider::clearSessionLocal()
{
    stopConfigStream();
    m_session.reset();
    m_me.reset();
    m_unansweredRefreshToken.reset();
    ++m_sessionEpoch;
    m_billing->forget();
    forgetConfig();

    QPointer<AccountProvider> self(this);
    SecureStore &secureStore = m_secureStore;
    for (const QString &key : SessionKeys) {
        const SecureStoreResult result = co_await secureStore.remove(key);
        if (!self)
            co_return;
        // An entry that is already gone is not a failure.
        if (!result.ok() && !result.notFound())
            break;
    }
    if (!self)
        co_return;
    m_sessionFile.remove();
    for (const QString &key : {AccessTokenKey, RefreshTokenKey, AccessExpiresAtKey, MeCacheKey, ConfigCacheKey,
                               ConfigEtagKey, LocationSelectionKey}) {
        m_preferences.remove(key);
    }
    resetLocations();
}

// ---- Authenticated calls --------------------------------------------------------

QCoro::Task<void> AccountProvider::withAccess(Authorized<void> operation)
{
    return runWithAccess(std::move(operation));
}

QCoro::Task<void> AccountProvider::runWithAccess(AuthorizedCall operation)
{
    if (!m_session || !m_service)
        throw AuthException(NotLoggedIn, 401);
    QPointer<AccountProvider> self(this);
    const std::shared_ptr<AccountService> service = m_service;

    if (m_session->expiresAt < m_clock().addSecs(m_settings.refreshAhead.count())) {
        co_await refreshAheadOfExpiry();
        if (!self || !m_session)
            throw AuthException(NotLoggedIn, 401);
    }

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
    const Session renewed = co_await refreshSession();
    co_await operation(*service, renewed.accessToken);
}

QCoro::Task<void> AccountProvider::refreshAheadOfExpiry()
{
    try {
        co_await refreshSession();
    } catch (const AuthException &) {
        throw;
    } catch (...) {
        // Network or server trouble: the current token may still work.
    }
}

QCoro::Task<Session> AccountProvider::refreshSession()
{
    if (!m_refreshInFlight) {
        if (!m_session || !m_service)
            throw AuthException(NotLoggedIn, 401);
        ++m_refreshGeneration;
        m_refreshInFlight =
            SharedTask<Session>::start(runRefresh(m_session->refreshToken, m_refreshGeneration, m_sessionEpoch));
    }
    const SharedTask<Session> flight = *m_refreshInFlight;
    QPointer<AccountProvider> self(this);
    try {
        co_return co_await flight.result();
    } catch (...) {
        // A refresh that failed before it was recorded must not stay joinable.
        if (self && m_refreshInFlight && *m_refreshInFlight == flight)
            m_refreshInFlight.reset();
        throw;
    }
}

QCoro::Task<Session> AccountProvider::runRefresh(QString refreshToken, quint64 generation, quint64 epoch)
{
    QPointer<AccountProvider> self(this);
    std::optional<Session> renewed;
    std::exception_ptr failure;
    try {
        renewed = co_await refreshWithRecovery(refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (renewed && self && epoch == m_sessionEpoch) {
        co_await tryStoreSession(*renewed);
        if (self && epoch == m_sessionEpoch)
            m_session = renewed;
    }
    if (self && m_refreshGeneration == generation)
        m_refreshInFlight.reset();
    if (failure)
        std::rethrow_exception(failure);
    // Signed out or signed in anew meanwhile: this renewal belongs to a
    // session that is gone, so nothing may run with it.
    if (!self || epoch != m_sessionEpoch)
        throw AuthException(NotLoggedIn, 401);
    co_return *renewed;
}

QCoro::Task<Session> AccountProvider::refreshWithRecovery(QString refreshToken)
{
    const std::shared_ptr<AccountService> service = m_service;
    if (!service)
        throw AuthException(NotLoggedIn, 401);
    QPointer<AccountProvider> self(this);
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
    const std::optional<Session> stored = co_await readStoredSession();
    if (stored && stored->refreshToken != refreshToken)
        co_return co_await service->refresh(stored->refreshToken);
    if (self && m_unansweredRefreshToken == refreshToken) {
        // Most likely our own lost renewal spent the token. Signing out here
        // would stop the tunnel and forget the account for a fault of the
        // link; the session stays, and a later start decides afresh.
        consoleLog(QStringLiteral("[account] renewal refused for a token whose earlier renewal went unanswered; "
                                  "the session is kept\n"));
        throw ApiException(QStringLiteral("refresh_unconfirmed"), 401);
    }
    std::rethrow_exception(rejection);
}

bool AccountProvider::authRejectionIsGenuine()
{
    try {
        return m_bridge.getConnectionState() != QLatin1String("reconnecting");
    } catch (...) {
        return true;
    }
}

// ---- Profile ------------------------------------------------------------------

QCoro::Task<void> AccountProvider::pullMe()
{
    if (!m_service || !m_session)
        co_return;
    QPointer<AccountProvider> self(this);
    const quint64 epoch = m_sessionEpoch;
    Authorized<MeResponse> getMe = [](AccountService &service, QString accessToken) {
        return service.getMe(accessToken);
    };
    bool rejected = false;
    try {
        const MeResponse me = co_await withAccess(std::move(getMe));
        if (!self || epoch != m_sessionEpoch)
            co_return;
        m_me = me;
        writeProfileCache(me);
        emit changed();
        refreshSubscription();
        co_return;
    } catch (const AuthException &) {
        rejected = true;
    } catch (...) {
        // The cached profile stays.
    }
    if (!rejected || !self || epoch != m_sessionEpoch || !authRejectionIsGenuine())
        co_return;
    co_await clearSessionLocal();
    if (self)
        emit changed();
}

// ---- Sign-in --------------------------------------------------------------------

QString AccountProvider::classifyTransportError(std::exception_ptr error, const QString &operation)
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

void AccountProvider::clearLoginError()
{
    if (!m_loginError)
        return;
    m_loginError.reset();
    emit changed();
}

template<typename R>
QCoro::Task<std::optional<R>> AccountProvider::signIn(
    QString operation, std::function<QCoro::Task<R>(AccountService &, DeviceIdentity)> request,
    std::function<Session(const R &)> sessionOf)
{
    if (!m_service) {
        m_loginError = ServerUrlMissing;
        emit changed();
        co_return std::nullopt;
    }
    QPointer<AccountProvider> self(this);
    const std::shared_ptr<AccountService> service = m_service;
    DeviceIdService *deviceIds = m_deviceIds;
    const quint64 attempt = ++m_signInAttempt;
    m_busy = true;
    m_loginError.reset();
    emit changed();

    std::optional<R> result;
    QString failure;
    try {
        const DeviceIdentity identity = co_await deviceIds->get();
        if (!self || attempt != m_signInAttempt)
            co_return std::nullopt;
        result = co_await request(*service, identity);
    } catch (const AuthException &error) {
        failure = error.code();
    } catch (...) {
        failure = classifyTransportError(std::current_exception(), operation);
    }
    if (!self)
        co_return std::nullopt;
    if (attempt != m_signInAttempt) {
        // Cancelled meanwhile: a session the server opened is not kept.
        if (result)
            startDetached(service->logout(sessionOf(*result).refreshToken, m_settings.logoutLimit));
        co_return std::nullopt;
    }
    if (!failure.isEmpty()) {
        m_loginError = failure;
        m_busy = false;
        emit changed();
        co_return std::nullopt;
    }

    const Session session = sessionOf(*result);
    m_session = session;
    const quint64 epoch = ++m_sessionEpoch;
    co_await tryStoreSession(session);
    if (!self)
        co_return std::nullopt;
    resetConfigCache();
    // Sign-out dropped the catalogue; the connect screen names the server's
    // place from it, so it must not wait for the locations view.
    startLocationLoad();
    co_await pullMe();
    if (!self)
        co_return std::nullopt;
    co_await refreshConfig();
    if (!self)
        co_return std::nullopt;
    // A sign-out or a cancel meanwhile has ended this sign-in's busy time
    // already, and a newer sign-in owns the flag now.
    if (epoch == m_sessionEpoch && attempt == m_signInAttempt) {
        m_busy = false;
        emit changed();
    }
    co_return result;
}

QCoro::Task<bool> AccountProvider::signInForSession(
    QString operation, std::function<QCoro::Task<Session>(AccountService &, DeviceIdentity)> request)
{
    std::function<Session(const Session &)> same = [](const Session &session) { return session; };
    const std::optional<Session> session = co_await signIn<Session>(std::move(operation), std::move(request),
                                                                    std::move(same));
    co_return session.has_value();
}

QCoro::Task<bool> AccountProvider::login(const QString &email, const QString &language, const QString &password)
{
    return signInForSession(QStringLiteral("login"),
                            [email, language, password](AccountService &service, DeviceIdentity identity) {
                                return service.login(identity, email, language, password);
                            });
}

QCoro::Task<bool> AccountProvider::registerAccount(const QString &email, const QString &language,
                                                   const QString &password)
{
    return signInForSession(QStringLiteral("register"),
                            [email, language, password](AccountService &service, DeviceIdentity identity) {
                                return service.registerAccount(identity, email, language, password);
                            });
}

QCoro::Task<bool> AccountProvider::passphraseLogin(const QString &accountNumber, const QString &language,
                                                   const QString &passphrase)
{
    return signInForSession(QStringLiteral("passphrase_login"),
                            [accountNumber, language, passphrase](AccountService &service, DeviceIdentity identity) {
                                return service.passphraseLogin(accountNumber, identity, language, passphrase);
                            });
}

QCoro::Task<bool> AccountProvider::oauthGoogleLogin(const QString &idToken, const QString &language)
{
    return signInForSession(QStringLiteral("oauth_google"),
                            [idToken, language](AccountService &service, DeviceIdentity identity) {
                                return service.oauthGoogle(identity, idToken, language);
                            });
}

QCoro::Task<std::optional<PassphraseSignupResult>> AccountProvider::passphraseSignup(const QString &language)
{
    std::function<QCoro::Task<PassphraseSignupResult>(AccountService &, DeviceIdentity)> request =
        [language](AccountService &service, DeviceIdentity identity) {
            return service.passphraseSignup(identity, language);
        };
    std::function<Session(const PassphraseSignupResult &)> sessionOf = [](const PassphraseSignupResult &result) {
        return result.session;
    };
    return signIn<PassphraseSignupResult>(QStringLiteral("passphrase_signup"), std::move(request),
                                          std::move(sessionOf));
}

QCoro::Task<bool> AccountProvider::adoptSession(const Session &session)
{
    return adopt(session);
}

QCoro::Task<bool> AccountProvider::adopt(Session session)
{
    QPointer<AccountProvider> self(this);
    m_session = session;
    ++m_sessionEpoch;
    co_await tryStoreSession(session);
    if (!self)
        co_return false;
    resetConfigCache();
    startLocationLoad();
    co_await pullMe();
    if (!self)
        co_return false;
    co_await refreshConfig();
    if (!self)
        co_return false;
    emit changed();
    co_return true;
}

QCoro::Task<void> AccountProvider::logout()
{
    const std::shared_ptr<AccountService> service = m_service;
    const std::optional<QString> refreshToken =
        m_session ? std::optional<QString>(m_session->refreshToken) : std::nullopt;
    const std::chrono::milliseconds limit = m_settings.logoutLimit;
    QPointer<AccountProvider> self(this);
    // A sign-in still pulling its profile ends here: the sign-in screen must
    // not come back busy.
    m_busy = false;
    co_await clearSessionLocal();
    if (self)
        emit changed();
    if (service && refreshToken)
        startDetached(service->logout(*refreshToken, limit));
}

// ---- Operations of a signed-in account ------------------------------------------

QCoro::Task<bool> AccountProvider::approveQrLogin(const QString &deviceLabel, const QString &nonce)
{
    return approve(deviceLabel, nonce);
}

QCoro::Task<bool> AccountProvider::approve(QString deviceLabel, QString nonce)
{
    if (!m_service || !m_session)
        co_return false;
    Authorized<void> call = [deviceLabel, nonce](AccountService &service, QString accessToken) {
        return service.qrApprove(accessToken, deviceLabel, nonce);
    };
    try {
        co_await withAccess(std::move(call));
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<WebHandoff> AccountProvider::createWebHandoff(const QString &returnTo)
{
    return handoff(returnTo);
}

QCoro::Task<WebHandoff> AccountProvider::handoff(QString returnTo)
{
    if (!m_service || !m_session)
        throw ApiException(QStringLiteral("not_authenticated"), 401);
    Authorized<WebHandoff> call = [returnTo](AccountService &service, QString accessToken) {
        return service.createWebHandoff(accessToken, returnTo);
    };
    co_return co_await withAccess(std::move(call));
}

QCoro::Task<void> AccountProvider::changeMethod(AuthorizedCall operation)
{
    if (!m_service)
        throw StateException(ServerUrlMissing);
    QPointer<AccountProvider> self(this);
    co_await withAccess(std::move(operation));
    if (self)
        co_await pullMe();
}

QCoro::Task<void> AccountProvider::attachEmail(const QString &email, const QString &password)
{
    return changeMethod([email, password](AccountService &service, QString accessToken) {
        return service.attachEmail(accessToken, email, password);
    });
}

QCoro::Task<void> AccountProvider::detachEmail()
{
    return changeMethod([](AccountService &service, QString accessToken) { return service.detachEmail(accessToken); });
}

QCoro::Task<void> AccountProvider::detachPassphrase()
{
    return changeMethod(
        [](AccountService &service, QString accessToken) { return service.detachPassphrase(accessToken); });
}

QCoro::Task<QString> AccountProvider::attachPassphrase()
{
    return addPassphrase();
}

QCoro::Task<QString> AccountProvider::addPassphrase()
{
    if (!m_service)
        throw StateException(ServerUrlMissing);
    QPointer<AccountProvider> self(this);
    Authorized<QString> call = [](AccountService &service, QString accessToken) {
        return service.attachPassphrase(accessToken);
    };
    const QString passphrase = co_await withAccess(std::move(call));
    if (self)
        co_await pullMe();
    co_return passphrase;
}

// ---- Hooks of later parts ---------------------------------------------------------

void AccountProvider::refreshSubscription()
{
    QCoro::connect(m_billing->refresh(), this, [] {});
}

QVariant AccountProvider::subscriptionValue() const
{
    const std::optional<SubscriptionInfo> &current = m_billing->subscription();
    return current ? QVariant::fromValue(*current) : QVariant();
}
