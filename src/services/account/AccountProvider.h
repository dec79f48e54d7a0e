// SPDX-License-Identifier: MIT
#pragma once

#include "AccountDevices.h"
#include "AccountProviderSettings.h"
#include "AccountService.h"
#include "AccountSessions.h"
#include "AccountUsage.h"
#include "LocationCountry.h"
#include "LocationPath.h"
#include "LocationSelection.h"
#include "MeResponse.h"
#include "PassphraseSignupResult.h"
#include "Session.h"
#include "SessionFileStore.h"
#include "SharedTask.h"
#include "WebHandoff.h"
#include "services/billing/AccountBilling.h"
#include "services/device/DeviceIdService.h"
#include "services/policy/PersonalRule.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CoalescedRefresh;
class ConfigEventStream;
class HalvexBridge;
class HostPlatform;
class PreferencesStore;
class SecureStore;

// The account's state holder: the API base URL and its service, the session
// (kept in the secure store), the profile and its cache, the sign-in
// operations and their busy/error state, and the one path every
// authenticated call takes (withAccess: renew ahead of expiry, one retry
// after a 401, one renewal at a time). Listeners hear every change through
// changed(), except a silent token renewal.
//
// Only an AuthException can end a session, and only through pullMe() (and
// the configuration refresh): a rejection while the tunnel is reconnecting
// never signs the user out.
//
// The account's configuration (fetch with entity tag, cache, event stream;
// AccountProviderConfig.cpp) and the locations (catalogue and selection;
// AccountProviderLocations.cpp) fill the virtual hooks at the bottom; the
// subscription, payments, referrals and promo codes live in AccountBilling,
// which the holder forwards to.
class AccountProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AccountProvider is created by the application root")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString loginError READ loginErrorText NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrlText NOTIFY changed)
    Q_PROPERTY(QString defaultServerUrl READ defaultServerUrl CONSTANT)
    Q_PROPERTY(QString webOrigin READ webOrigin NOTIFY changed)
    Q_PROPERTY(bool hasService READ hasService NOTIFY changed)
    Q_PROPERTY(QVariant me READ meValue NOTIFY changed)
    // The SubscriptionInfo the banners show, or null.
    Q_PROPERTY(QVariant subscription READ subscriptionValue NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    // An authenticated call: the service and a valid access token.
    template<typename T>
    using Authorized = std::function<QCoro::Task<T>(AccountService &, QString)>;

    static inline const QString ServerUrlKey = QStringLiteral("halvex.account.server_url");
    static inline const QString AccessTokenKey = QStringLiteral("halvex.account.access_token");
    static inline const QString RefreshTokenKey = QStringLiteral("halvex.account.refresh_token");
    static inline const QString AccessExpiresAtKey = QStringLiteral("halvex.account.access_expires_at");
    static inline const QString MeCacheKey = QStringLiteral("halvex.account.me_cache");
    static inline const QString ConfigCacheKey = QStringLiteral("halvex.account.config_cache");
    static inline const QString ConfigEtagKey = QStringLiteral("halvex.account.config_etag");
    static inline const QString LocationSelectionKey = QStringLiteral("halvex.account.location_selection");

    // clock: the local time (QDateTime::currentDateTime when empty).
    AccountProvider(PreferencesStore &preferences, SecureStore &secureStore, HalvexBridge &bridge, HostPlatform &host,
                    Clock clock = {}, AccountProviderSettings settings = {}, QObject *parent = nullptr);
    ~AccountProvider() override;

    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    std::optional<QString> loginError() const { return m_loginError; }
    QString loginErrorText() const { return m_loginError.value_or(QString()); }
    const std::optional<Session> &session() const { return m_session; }
    bool signedIn() const { return m_session.has_value(); }
    const std::optional<MeResponse> &me() const { return m_me; }
    QVariant meValue() const { return m_me ? QVariant::fromValue(*m_me) : QVariant(); }
    std::optional<QString> serverUrl() const { return m_serverUrl; }
    QString serverUrlText() const { return m_serverUrl.value_or(QString()); }
    QString defaultServerUrl() const { return m_settings.defaultBaseUrl.trimmed(); }
    // The base URL (or the built-in default) without a trailing "/api".
    QString webOrigin() const;
    // The REST client for the base URL in use; null without one.
    std::shared_ptr<AccountService> service() const { return m_service; }
    bool hasService() const { return m_service != nullptr; }

    // Reads everything stored, settles the base URL, then sets loaded.
    QCoro::Task<void> load();
    // While signed out: reads the stored session again (the keyring was
    // locked at start and has been unlocked since) and takes it if found.
    QCoro::Task<void> reloadStoredSession();
    // Switches servers: the local session ends first. No-op for the same URL.
    QCoro::Task<void> setServerUrl(const QString &url);
    Q_INVOKABLE void clearLoginError();
    // The sign-in forms' entry points: start the operation and report
    // through `changed` (busy, loginError, signedIn).
    Q_INVOKABLE void loginFromUi(const QString &email, const QString &password, const QString &language);
    Q_INVOKABLE void registerFromUi(const QString &email, const QString &password, const QString &language);
    Q_INVOKABLE void logoutFromUi();
    // Gives up the running sign-in: busy ends at once, its answer is
    // dropped (a session it brings is signed out on the server) and no
    // error is shown. Once the session is taken, only the wait ends.
    Q_INVOKABLE void cancelSignIn();
    // { countryCode, cityName, trafficLogEnabled } of the catalogue's server
    // with that host, or null.
    Q_INVOKABLE QVariant locationPathForHost(const QString &host) const;
    // What names a server to the user: "NL · Amsterdam" where the catalogue
    // knows it, else the server itself, port included, so that servers on
    // one host stay apart.
    Q_INVOKABLE QString serverLabel(const QString &server) const;
    // serverLabel once the catalogue is known: a load under way (or a first
    // one) is awaited, and a failed one leaves the server itself.
    QCoro::Task<QString> serverLabelOnceLocated(QString server);
    // passphraseLoginFinished(ok) follows.
    Q_INVOKABLE void passphraseLoginFromUi(const QString &accountNumber, const QString &passphrase,
                                           const QString &language);
    // passphraseSignupSucceeded(accountNumber, passphrase) follows a success.
    Q_INVOKABLE void passphraseSignupFromUi(const QString &language);
    // Moves to the built-in base URL when another one is in use.
    Q_INVOKABLE void useDefaultServerFromUi();
    // Approves another device's QR sign-in as "<this device> (via QR)";
    // qrLoginApprovalFinished(request, approved) follows with the number
    // returned here.
    Q_INVOKABLE int approveQrLoginFromUi(const QString &nonce);

    // Sign-in operations: false (none) on failure, with the code in
    // loginError; busy while they run.
    QCoro::Task<bool> login(const QString &email, const QString &language, const QString &password);
    QCoro::Task<bool> registerAccount(const QString &email, const QString &language, const QString &password);
    QCoro::Task<std::optional<PassphraseSignupResult>> passphraseSignup(const QString &language);
    QCoro::Task<bool> passphraseLogin(const QString &accountNumber, const QString &language,
                                      const QString &passphrase);
    QCoro::Task<bool> oauthGoogleLogin(const QString &idToken, const QString &language);
    // Makes a session obtained elsewhere (QR sign-in) the current one.
    QCoro::Task<bool> adoptSession(const Session &session);
    // Signs out locally at once; the server hears about it in the background.
    QCoro::Task<void> logout();

    // Approves another device's QR sign-in; false on any failure.
    QCoro::Task<bool> approveQrLogin(const QString &deviceLabel, const QString &nonce);
    // ApiException "not_authenticated" (401) while signed out.
    QCoro::Task<WebHandoff> createWebHandoff(const QString &returnTo);
    // Sign-in methods; StateException "server_url_missing" without a server.
    // Each pulls the profile again after success.
    QCoro::Task<void> attachEmail(const QString &email, const QString &password);
    QCoro::Task<QString> attachPassphrase();
    QCoro::Task<void> detachEmail();
    QCoro::Task<void> detachPassphrase();

    // Runs an authenticated call with a valid access token: renews the
    // session first when it expires within a minute (a failure other than
    // AuthException is ignored there), and after an ApiException 401 renews
    // it and runs the call once more. AuthException "not_logged_in" without
    // a session or a service.
    template<typename T>
    QCoro::Task<T> withAccess(Authorized<T> operation);
    QCoro::Task<void> withAccess(Authorized<void> operation);

    // Fetches and caches the profile; a genuine auth rejection ends the
    // session, other failures keep the old profile.
    QCoro::Task<void> pullMe();

    // The code a failed sign-in shows ("server_error", "network_error",
    // "unexpected_error"); logs the failure under the operation's name.
    static QString classifyTransportError(std::exception_ptr error, const QString &operation);

    // The account's routing preferences on the server (the GET of
    // "/v1/me/policy"), through withAccess; none without a service or a
    // session.
    QCoro::Task<std::optional<QJsonObject>> fetchPolicyPref();
    // Stores the personal rules as the account's overlay: reads the server's
    // "override_profile" and "disabled", writes them back unchanged with the
    // overlay, then hands the overlay to the core (not awaited). Throws
    // StateException "server_url_missing" without a service; API and
    // transport errors reach the caller and the core is then not told.
    QCoro::Task<void> savePolicyOverlay(QList<PersonalRule> overlay);

    // ---- Devices, sessions, usage (AccountProviderCapabilities.cpp) ----
    // Forwards to AccountDevices, AccountSessions and AccountUsage, which
    // hold the failure rules.
    QCoro::Task<QList<TunnelDevice>> listDevices();
    QCoro::Task<bool> deleteDevice(const QString &id);
    QCoro::Task<QList<DeviceSession>> listSessions();
    QCoro::Task<bool> revokeSession(const QString &id);
    QCoro::Task<UsageReport> getUsage(const QString &period);
    QCoro::Task<QList<UsageByNode>> getUsageByNode(const QString &period);

    // The account's configuration as the server last sent it (the object of
    // "/v1/me/config"); none while there is none.
    virtual std::optional<QJsonObject> configJson() const;

    // Hooks of later parts, public because screens and the binder call them.
    // Fetches the account's configuration.
    virtual QCoro::Task<void> refreshConfig();
    // Refreshes the subscription shown by the account screens (not awaited).
    virtual void refreshSubscription();
    // Billing (AccountBilling): the chosen subscription and the fetches of
    // the account's subscription, payments, referrals and promo codes.
    AccountBilling &billing() const { return *m_billing; }
    const std::optional<SubscriptionInfo> &subscription() const { return m_billing->subscription(); }
    QVariant subscriptionValue() const;
    QCoro::Task<std::optional<SubscriptionInfo>> getSubscription() { return m_billing->getSubscription(); }
    QCoro::Task<QList<PaymentRecord>> listPayments() { return m_billing->listPayments(); }
    QCoro::Task<std::optional<ReferralsInfo>> getReferrals() { return m_billing->getReferrals(); }
    QCoro::Task<PromoRedemption> redeemPromo(const QString &code) { return m_billing->redeemPromo(code); }

    // The configuration event stream stops and forgets any pending reconnect.
    virtual void stopConfigStream();

    // ---- Account configuration ----
    // The last configuration received or loaded from the cache, and its tag.
    const std::optional<QJsonObject> &config() const { return m_config; }
    const std::optional<QString> &configEtag() const { return m_configEtag; }
    // Keeps the event stream open (reconnecting with back-off) until stopped;
    // every event fetches the configuration again.
    void startConfigStream();
    bool configStreamWanted() const { return m_streamWanted; }
    bool configStreamOpen() const;
    bool configStreamReconnectPending() const;

    // ---- Locations ----
    // The cached catalogue, or the one shared fetch (also with force while
    // one runs). Empty without a service. Failures reach the caller.
    QCoro::Task<QList<LocationCountry>> ensureLocations(bool force = false);
    const std::optional<QList<LocationCountry>> &locations() const { return m_locations; }
    const LocationSelection &locationSelection() const { return m_locationSelection; }
    // Stores the selection, drops the configuration's entity tag and, with a
    // session, fetches the configuration for it (not awaited).
    void setLocationSelection(const LocationSelection &selection);
    // The first server of the catalogue with exactly this host.
    std::optional<LocationPath> lookupLocationPathByHost(const QString &host) const;

signals:
    void changed();
    // Outcomes of the passphrase entry points for the screen that started them.
    void passphraseLoginFinished(bool ok);
    void passphraseSignupSucceeded(const QString &accountNumber, const QString &passphrase);
    void qrLoginApprovalFinished(int request, bool approved);

protected:
    // Step hooks. resetConfigCache() forgets the configuration and its
    // entity tag and removes both from the preferences store.
    virtual void resetConfigCache();
    // load(): the cached configuration, entity tag and location selection.
    virtual void loadCachedAccountData();
    // load(), with a service: the location catalogue (not awaited).
    virtual void startLocationLoad();
    // Sign-out, in memory: the configuration and its entity tag.
    virtual void forgetConfig();
    // Sign-out, last step: an empty location selection, no catalogue.
    virtual void resetLocations();

private:
    using AuthorizedCall = Authorized<void>;

    void settleBaseUrl();
    std::shared_ptr<AccountService> createService(const QString &baseUrl) const;
    void readProfileCache();
    void writeProfileCache(const MeResponse &me);

    QCoro::Task<void> switchServer(QString url);
    QCoro::Task<void> runWithAccess(AuthorizedCall operation);
    QCoro::Task<void> refreshAheadOfExpiry();
    QCoro::Task<Session> refreshSession();
    QCoro::Task<Session> runRefresh(QString refreshToken, quint64 generation, quint64 epoch);
    QCoro::Task<Session> refreshWithRecovery(QString refreshToken);
    bool authRejectionIsGenuine();

    QCoro::Task<std::optional<Session>> readStoredSession();
    QCoro::Task<bool> storeSession(Session session);
    QCoro::Task<bool> tryStoreSession(Session session);
    QCoro::Task<void> clearSessionLocal();

    // Configuration sync (AccountProviderConfig.cpp).
    QCoro::Task<void> fetchConfig();
    void applyConfig(const QJsonObject &config, const std::optional<QString> &etag);
    QCoro::Task<void> openConfigStream();
    void scheduleConfigStreamReconnect();
    void cancelStreamSubscription();
    // Locations (AccountProviderLocations.cpp).
    QCoro::Task<QList<LocationCountry>> fetchLocations(std::shared_ptr<AccountService> service, quint64 generation);
    void loadLocationSelection();

    template<typename R>
    QCoro::Task<std::optional<R>> signIn(QString operation,
                                         std::function<QCoro::Task<R>(AccountService &, DeviceIdentity)> request,
                                         std::function<Session(const R &)> sessionOf);
    QCoro::Task<bool> signInForSession(QString operation,
                                       std::function<QCoro::Task<Session>(AccountService &, DeviceIdentity)> request);
    QCoro::Task<bool> adopt(Session session);
    QCoro::Task<bool> approve(QString deviceLabel, QString nonce);
    QCoro::Task<WebHandoff> handoff(QString returnTo);
    QCoro::Task<void> changeMethod(AuthorizedCall operation);
    QCoro::Task<QString> addPassphrase();

    // The authenticated path handed to the capability classes.
    const AccountDevices &devices();
    const AccountSessions &sessions();
    const AccountUsage &usage();

    template<typename T>
    static QCoro::Task<void> keepResult(Authorized<T> operation, std::shared_ptr<std::optional<T>> out,
                                        AccountService &service, QString accessToken);

    PreferencesStore &m_preferences;
    SecureStore &m_secureStore;
    HalvexBridge &m_bridge;
    HostPlatform &m_host;
    Clock m_clock;
    AccountProviderSettings m_settings;
    SessionFileStore m_sessionFile;
    DeviceIdService *m_deviceIds;
    AccountBilling *m_billing;

    std::optional<QString> m_serverUrl;
    std::shared_ptr<AccountService> m_service;
    std::optional<Session> m_session;
    std::optional<MeResponse> m_me;
    bool m_loaded = false;
    int m_lastApprovalRequest = 0;
    bool m_busy = false;
    // Changes when a sign-in is cancelled, so its late answer is dropped.
    quint64 m_signInAttempt = 0;
    std::optional<QString> m_loginError;

    // The running renewal, joined by every caller that needs one.
    std::optional<SharedTask<Session>> m_refreshInFlight;
    quint64 m_refreshGeneration = 0;
    // Changes whenever the session is replaced or cleared (not renewed), so
    // late answers for an earlier session are not applied to this one.
    quint64 m_sessionEpoch = 0;
    // The refresh token of the last renewal that got no answer (given up, or
    // the connection lost): the server may have spent it, so its rejection
    // afterwards is no proof that the server ended the session.
    std::optional<QString> m_unansweredRefreshToken;

    // Configuration sync.
    std::optional<QJsonObject> m_config;
    std::optional<QString> m_configEtag;
    bool m_streamWanted = false;
    bool m_streamOpening = false;
    QPointer<ConfigEventStream> m_streamSubscription;
    std::unique_ptr<OneShotTimer> m_reconnectTimer;
    int m_streamBackoffMs = 1000;
    // When the open stream was accepted; invalid while none is open.
    QDateTime m_streamOpenedAt;
    // The fetches the stream asks for (on every open and every event),
    // joined: one in flight, one waiting, however fast events come.
    CoalescedRefresh *m_streamRefreshes;

    // Capabilities, made on first use.
    std::unique_ptr<AccountDevices> m_devices;
    std::unique_ptr<AccountSessions> m_sessions;
    std::unique_ptr<AccountUsage> m_usage;

    // Locations.
    std::optional<QList<LocationCountry>> m_locations;
    std::optional<SharedTask<QList<LocationCountry>>> m_locationsInFlight;
    // Changes when sign-out drops the catalogue, so a late fetch is not kept.
    quint64 m_locationsGeneration = 0;
    LocationSelection m_locationSelection;
};

template<typename T>
QCoro::Task<void> AccountProvider::keepResult(Authorized<T> operation, std::shared_ptr<std::optional<T>> out,
                                              AccountService &service, QString accessToken)
{
    out->emplace(co_await operation(service, std::move(accessToken)));
}

template<typename T>
QCoro::Task<T> AccountProvider::withAccess(Authorized<T> operation)
{
    auto result = std::make_shared<std::optional<T>>();
    AuthorizedCall call = [operation, result](AccountService &service, QString accessToken) {
        return keepResult<T>(operation, result, service, std::move(accessToken));
    };
    co_await runWithAccess(std::move(call));
    co_return std::move(**result);
}
