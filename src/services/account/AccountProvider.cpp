// SPDX-License-Identifier: MIT
#include "AccountProvider.h"

#include "services/core/HalvexBridge.h"
#include "services/host/HostPlatform.h"
#include "services/storage/PreferencesStore.h"
#include "util/StartDetached.h"

const QString &AccountProvider::ServerUrlKey = AccountServer::ServerUrlKey;
const QString &AccountProvider::AccessTokenKey = AccountSession::AccessTokenKey;
const QString &AccountProvider::RefreshTokenKey = AccountSession::RefreshTokenKey;
const QString &AccountProvider::AccessExpiresAtKey = AccountSession::AccessExpiresAtKey;
const QString &AccountProvider::MeCacheKey = AccountProfile::MeCacheKey;
const QString &AccountProvider::ConfigCacheKey = AccountConfig::ConfigCacheKey;
const QString &AccountProvider::ConfigEtagKey = AccountConfig::ConfigEtagKey;
const QString &AccountProvider::LocationSelectionKey = AccountLocations::LocationSelectionKey;

AccountProvider::AccountProvider(PreferencesStore &preferences, SecureStore &secureStore, HalvexBridge &bridge,
                                 HostPlatform &host, Clock clock, AccountProviderSettings settings, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_bridge(bridge), m_settings(std::move(settings)),
      m_deviceIds(new DeviceIdService(secureStore, host, this)), m_billing(new AccountBilling(*this))
{
    const Clock now = clock ? std::move(clock) : Clock(&QDateTime::currentDateTime);
    m_server = std::make_unique<AccountServer>(preferences, host, now, m_settings);
    m_session =
        std::make_unique<AccountSession>(secureStore, preferences, *m_server, host.appSupportDir(), now, m_settings);
    m_profile = std::make_unique<AccountProfile>(preferences, *m_server, *m_session);
    // The stream's fetches take the hook, so that a holder that fetches its
    // own way is asked by the stream too.
    m_config = std::make_unique<AccountConfig>(preferences, bridge, *m_server, *m_session, now, m_settings,
                                               [this] { return refreshConfig(); });
    m_locations = std::make_unique<AccountLocations>(preferences, *m_server);
    m_policy = std::make_unique<AccountPolicy>(bridge, *m_server, *m_session);
    m_signIn = std::make_unique<AccountSignIn>(*m_server, *m_session, *m_deviceIds, m_settings,
                                               [this] { return settleNewSession(); });

    // The session's own signal is not relayed: a sign-in or sign-out is
    // announced once all its parts have moved, and a renewal not at all.
    connect(m_billing, &AccountBilling::changed, this, &AccountProvider::changed);
    connect(m_server.get(), &AccountServer::changed, this, &AccountProvider::changed);
    connect(m_profile.get(), &AccountProfile::changed, this, &AccountProvider::changed);
    connect(m_config.get(), &AccountConfig::changed, this, &AccountProvider::changed);
    connect(m_locations.get(), &AccountLocations::changed, this, &AccountProvider::changed);
    connect(m_signIn.get(), &AccountSignIn::changed, this, &AccountProvider::changed);
}

AccountProvider::~AccountProvider() = default;

// ---- Server and loading -------------------------------------------------------------

QCoro::Task<void> AccountProvider::setServerUrl(const QString &url)
{
    return switchServer(url);
}

QCoro::Task<void> AccountProvider::switchServer(QString url)
{
    if (!m_server->differsFrom(url))
        co_return;
    QPointer<AccountProvider> self(this);
    co_await clearSessionLocal();
    if (self)
        m_server->use(url);
}

QCoro::Task<void> AccountProvider::load()
{
    QPointer<AccountProvider> self(this);
    m_server->settle();
    co_await m_session->load();
    if (!self)
        co_return;
    m_profile->readCache();
    loadCachedAccountData();
    m_loaded = true;
    emit changed();
    if (signedIn() && hasService())
        startDetached(pullMe());
    if (hasService())
        startLocationLoad();
}

QCoro::Task<void> AccountProvider::reloadStoredSession()
{
    if (signedIn() || !m_loaded)
        co_return;
    QPointer<AccountProvider> self(this);
    const bool taken = co_await m_session->reloadIfSignedOut();
    if (!self || !taken)
        co_return;
    m_profile->readCache();
    emit changed();
    if (hasService())
        startDetached(pullMe());
}

void AccountProvider::loadCachedAccountData()
{
    m_config->readCache();
    m_locations->readSelection();
}

// ---- Steps across parts ---------------------------------------------------------------

QCoro::Task<void> AccountProvider::clearSessionLocal()
{
    stopConfigStream();
    m_session->end();
    m_profile->forget();
    m_billing->forget();
    forgetConfig();

    QPointer<AccountProvider> self(this);
    co_await m_session->erase();
    if (!self)
        co_return;
    m_profile->eraseCache();
    m_config->eraseCache();
    m_locations->eraseSelection();
    resetLocations();
}

QCoro::Task<void> AccountProvider::pullMe()
{
    QPointer<AccountProvider> self(this);
    const AccountAnswer answer = co_await m_profile->pull();
    if (!self)
        co_return;
    if (answer == AccountAnswer::Applied)
        refreshSubscription();
    else
        co_await judgeAnswer(answer);
}

QCoro::Task<void> AccountProvider::refreshConfig()
{
    QPointer<AccountProvider> self(this);
    const AccountAnswer answer = co_await m_config->fetch(m_locations->selection());
    if (self)
        co_await judgeAnswer(answer);
}

QCoro::Task<void> AccountProvider::judgeAnswer(AccountAnswer answer)
{
    if (answer != AccountAnswer::Rejected || !authRejectionIsGenuine())
        co_return;
    QPointer<AccountProvider> self(this);
    co_await clearSessionLocal();
    if (self)
        emit changed();
}

// Asks the bridge for the tunnel state. If the bridge throws, the rejection counts as genuine, so
// an unreadable state does not keep a refused session.
bool AccountProvider::authRejectionIsGenuine()
{
    try {
        return m_bridge.getConnectionState() != QLatin1String("reconnecting");
    } catch (...) {
        return true;
    }
}

QCoro::Task<void> AccountProvider::settleNewSession()
{
    QPointer<AccountProvider> self(this);
    resetConfigCache();
    // Sign-out dropped the catalogue; the connect screen names the server's
    // place from it, so it must not wait for the locations view.
    startLocationLoad();
    co_await pullMe();
    if (self)
        co_await refreshConfig();
}

void AccountProvider::setLocationSelection(const LocationSelection &selection)
{
    m_config->changePlace();
    m_locations->setSelection(selection);
    if (signedIn())
        startDetached(refreshConfig());
}

QCoro::Task<void> AccountProvider::logout()
{
    const std::shared_ptr<AccountService> service = m_server->service();
    const std::optional<QString> refreshToken = signedIn() ? std::optional<QString>(session()->refreshToken)
                                                           : std::nullopt;
    const std::chrono::milliseconds limit = m_settings.logoutLimit;
    QPointer<AccountProvider> self(this);
    // A sign-in still pulling its profile ends here: the sign-in screen must
    // not come back busy.
    m_signIn->endBusy();
    co_await clearSessionLocal();
    if (self)
        emit changed();
    if (service && refreshToken)
        startDetached(service->logout(*refreshToken, limit));
}

// ---- Billing and capabilities --------------------------------------------------------

void AccountProvider::refreshSubscription()
{
    // Starts the refresh without waiting for it. The callback is empty because the result is
    // announced by AccountBilling::changed, which the constructor forwards.
    QCoro::connect(m_billing->refresh(), this, [] {});
}

QVariant AccountProvider::subscriptionValue() const
{
    const std::optional<SubscriptionInfo> &current = m_billing->subscription();
    return current ? QVariant::fromValue(*current) : QVariant();
}

const AccountDevices &AccountProvider::devices()
{
    if (!m_devices)
        m_devices = std::make_unique<AccountDevices>(*this);
    return *m_devices;
}

const AccountSessions &AccountProvider::sessions()
{
    if (!m_sessions)
        m_sessions = std::make_unique<AccountSessions>(*this);
    return *m_sessions;
}

const AccountOperations &AccountProvider::operations()
{
    if (!m_operations)
        m_operations = std::make_unique<AccountOperations>(*this);
    return *m_operations;
}

const AccountUsage &AccountProvider::usage()
{
    if (!m_usage)
        m_usage = std::make_unique<AccountUsage>(*this);
    return *m_usage;
}

// ---- The sign-in screens' entry points ------------------------------------------------
// Outcomes reach the screens through the holder's own state, so the tasks
// are not awaited here.

void AccountProvider::loginFromUi(const QString &email, const QString &password, const QString &language)
{
    QCoro::connect(login(email, language, password), this, [](bool) {});
}

void AccountProvider::registerFromUi(const QString &email, const QString &password, const QString &language)
{
    QCoro::connect(registerAccount(email, language, password), this, [](bool) {});
}

void AccountProvider::logoutFromUi()
{
    QCoro::connect(logout(), this, [] {});
}

void AccountProvider::passphraseLoginFromUi(const QString &accountNumber, const QString &passphrase,
                                            const QString &language)
{
    QCoro::connect(passphraseLogin(accountNumber, language, passphrase), this,
                   [this](bool ok) { emit passphraseLoginFinished(ok); });
}

void AccountProvider::passphraseSignupFromUi(const QString &language)
{
    QCoro::connect(passphraseSignup(language), this, [this](const std::optional<PassphraseSignupResult> &result) {
        if (result)
            emit passphraseSignupSucceeded(result->accountNumber, result->passphrase);
    });
}

void AccountProvider::useDefaultServerFromUi()
{
    const QString builtIn = defaultServerUrl();
    if (builtIn.isEmpty() || builtIn == serverUrlText())
        return;
    QCoro::connect(setServerUrl(builtIn), this, [] {});
}

int AccountProvider::approveQrLoginFromUi(const QString &nonce)
{
    const int request = ++m_lastApprovalRequest;
    const std::shared_ptr<AccountService> service = m_server->service();
    const QString deviceLabel = (service ? service->deviceLabel() : QString()) + QStringLiteral(" (via QR)");
    // Queued, so that an answer known at once (no session) still reaches
    // a caller that has only just been given the request number.
    QCoro::connect(approveQrLogin(deviceLabel, nonce), this, [this, request](bool approved) {
        QMetaObject::invokeMethod(
            this, [this, request, approved] { emit qrLoginApprovalFinished(request, approved); }, Qt::QueuedConnection);
    });
    return request;
}
