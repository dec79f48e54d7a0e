// SPDX-License-Identifier: MIT
#pragma once

#include "AccountClock.h"
#include "AccountConfig.h"
#include "AccountDevices.h"
#include "AccountLocations.h"
#include "AccountOperations.h"
#include "AccountPolicy.h"
#include "AccountProfile.h"
#include "AccountProviderSettings.h"
#include "AccountServer.h"
#include "AccountService.h"
#include "AccountSession.h"
#include "AccountSessions.h"
#include "AccountSignIn.h"
#include "AccountUsage.h"
#include "LocationCountry.h"
#include "LocationPath.h"
#include "LocationSelection.h"
#include "MeResponse.h"
#include "PassphraseSignupResult.h"
#include "Session.h"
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

class HalvexBridge;
class HostPlatform;
class PreferencesStore;
class SecureStore;

// The account as QML and the other holders see it. Each concern is a part of
// its own with its own change signal: the base URL and its service
// (AccountServer), the session with its renewal and the authenticated path
// (AccountSession), the profile (AccountProfile), the configuration with its
// event stream (AccountConfig), the locations (AccountLocations), the
// routing preferences (AccountPolicy), and the sign-in operations with the
// forms' busy and error state (AccountSignIn); billing, devices, sessions,
// usage and the signed-in operations (AccountOperations) are capabilities of
// their own. The holder keeps the names callers use
// as one-line forwards and runs the steps that span parts (what follows a
// new session, sign-out, a server switch).
//
// changed() is what QML's bindings follow: it relays every part's signal but
// the session's, and follows a sign-out once all parts have moved (the
// parts' own resets during it are silent); a token renewal is not announced.
//
// Only an AuthException can end a session, and only through pullMe() (and
// the configuration refresh): a rejection while the tunnel is reconnecting
// never signs the user out.
class AccountProvider : public QObject {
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
    using Clock = AccountClock;
    // An authenticated call: the service and a valid access token.
    template<typename T>
    using Authorized = AccountSession::Authorized<T>;

    // The stored entries, each owned by the part that writes it.
    static const QString &ServerUrlKey;
    static const QString &AccessTokenKey;
    static const QString &RefreshTokenKey;
    static const QString &AccessExpiresAtKey;
    static const QString &MeCacheKey;
    static const QString &ConfigCacheKey;
    static const QString &ConfigEtagKey;
    static const QString &LocationSelectionKey;

    // clock: the local time (QDateTime::currentDateTime when empty).
    AccountProvider(PreferencesStore &preferences, SecureStore &secureStore, HalvexBridge &bridge, HostPlatform &host,
                    Clock clock = {}, AccountProviderSettings settings = {}, QObject *parent = nullptr);
    ~AccountProvider() override;

    // The parts, for callers that follow one concern's own signal.
    AccountServer &accountServer() const { return *m_server; }
    AccountSession &accountSession() const { return *m_session; }
    AccountProfile &accountProfile() const { return *m_profile; }
    AccountConfig &accountConfig() const { return *m_config; }
    AccountLocations &accountLocations() const { return *m_locations; }
    AccountSignIn &accountSignIn() const { return *m_signIn; }

    bool loaded() const { return m_loaded; }
    bool busy() const { return m_signIn->busy(); }
    std::optional<QString> loginError() const { return m_signIn->error(); }
    QString loginErrorText() const { return m_signIn->error().value_or(QString()); }
    const std::optional<Session> &session() const { return m_session->current(); }
    bool signedIn() const { return m_session->current().has_value(); }
    const std::optional<MeResponse> &me() const { return m_profile->me(); }
    QVariant meValue() const { return me() ? QVariant::fromValue(*me()) : QVariant(); }
    std::optional<QString> serverUrl() const { return m_server->url(); }
    QString serverUrlText() const { return m_server->urlText(); }
    QString defaultServerUrl() const { return m_server->defaultUrl(); }
    // The base URL (or the built-in default) without a trailing "/api".
    QString webOrigin() const { return m_server->webOrigin(); }
    // The REST client for the base URL in use; null without one.
    std::shared_ptr<AccountService> service() const { return m_server->service(); }
    bool hasService() const { return m_server->service() != nullptr; }

    // Reads everything stored, settles the base URL, then sets loaded.
    QCoro::Task<void> load();
    // While signed out: reads the stored session again (the keyring was
    // locked at start and has been unlocked since) and takes it if found.
    QCoro::Task<void> reloadStoredSession();
    // Switches servers: the local session ends first. No-op for the same URL.
    QCoro::Task<void> setServerUrl(const QString &url);
    Q_INVOKABLE void clearLoginError() { m_signIn->clearError(); }
    // The sign-in forms' entry points: start the operation and report
    // through `changed` (busy, loginError, signedIn).
    Q_INVOKABLE void loginFromUi(const QString &email, const QString &password, const QString &language);
    Q_INVOKABLE void registerFromUi(const QString &email, const QString &password, const QString &language);
    Q_INVOKABLE void logoutFromUi();
    // Gives up the running sign-in: busy ends at once, its answer is
    // dropped (a session it brings is signed out on the server) and no
    // error is shown. Once the session is taken, only the wait ends.
    Q_INVOKABLE void cancelSignIn() { m_signIn->cancel(); }
    // { countryCode, cityName, trafficLogEnabled } of the catalogue's server
    // with that host, or null.
    Q_INVOKABLE QVariant locationPathForHost(const QString &host) const { return m_locations->pathValueByHost(host); }
    // What names a server to the user: "NL · Amsterdam" where the catalogue
    // knows it, else the server itself, port included, so that servers on
    // one host stay apart.
    Q_INVOKABLE QString serverLabel(const QString &server) const { return m_locations->serverLabel(server); }
    // serverLabel once the catalogue is known: a load under way (or a first
    // one) is awaited, and a failed one leaves the server itself.
    QCoro::Task<QString> serverLabelOnceLocated(QString server)
    {
        return m_locations->serverLabelOnceLocated(std::move(server));
    }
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

    // Sign-in operations (AccountSignIn): false (none) on failure, with the
    // code in loginError; busy while they run.
    QCoro::Task<bool> login(const QString &email, const QString &language, const QString &password)
    {
        return m_signIn->login(email, language, password);
    }
    QCoro::Task<bool> registerAccount(const QString &email, const QString &language, const QString &password)
    {
        return m_signIn->registerAccount(email, language, password);
    }
    QCoro::Task<std::optional<PassphraseSignupResult>> passphraseSignup(const QString &language)
    {
        return m_signIn->passphraseSignup(language);
    }
    QCoro::Task<bool> passphraseLogin(const QString &accountNumber, const QString &language, const QString &passphrase)
    {
        return m_signIn->passphraseLogin(accountNumber, language, passphrase);
    }
    QCoro::Task<bool> oauthGoogleLogin(const QString &idToken, const QString &language)
    {
        return m_signIn->oauthGoogle(idToken, language);
    }
    // Makes a session obtained elsewhere (QR sign-in) the current one.
    QCoro::Task<bool> adoptSession(const Session &session) { return m_signIn->adopt(session); }
    // Signs out locally at once; the server hears about it in the background.
    QCoro::Task<void> logout();

    // Sign-in methods, QR approval, web hand-off (AccountOperations).
    // Approves another device's QR sign-in; false on any failure.
    QCoro::Task<bool> approveQrLogin(const QString &deviceLabel, const QString &nonce)
    {
        return operations().approveQrLogin(deviceLabel, nonce);
    }
    // ApiException "not_authenticated" (401) while signed out.
    QCoro::Task<WebHandoff> createWebHandoff(const QString &returnTo)
    {
        return operations().createWebHandoff(returnTo);
    }
    // StateException "server_url_missing" without a server. Each pulls the
    // profile again after success.
    QCoro::Task<void> attachEmail(const QString &email, const QString &password)
    {
        return operations().attachEmail(email, password);
    }
    QCoro::Task<QString> attachPassphrase() { return operations().attachPassphrase(); }
    QCoro::Task<void> detachEmail() { return operations().detachEmail(); }
    QCoro::Task<void> detachPassphrase() { return operations().detachPassphrase(); }

    // The session's authenticated path (AccountSession::withAccess).
    template<typename T>
    QCoro::Task<T> withAccess(Authorized<T> operation)
    {
        return m_session->withAccess<T>(std::move(operation));
    }
    QCoro::Task<void> withAccess(Authorized<void> operation) { return m_session->withAccess(std::move(operation)); }

    // Fetches and caches the profile; a genuine auth rejection ends the
    // session, other failures keep the old profile.
    QCoro::Task<void> pullMe();

    // The code a failed sign-in shows ("server_error", "network_error",
    // "unexpected_error"); logs the failure under the operation's name.
    static QString classifyTransportError(std::exception_ptr error, const QString &operation)
    {
        return AccountSignIn::classifyTransportError(std::move(error), operation);
    }

    // The account's routing preferences (AccountPolicy).
    QCoro::Task<std::optional<QJsonObject>> fetchPolicyPref() { return m_policy->fetch(); }
    QCoro::Task<void> savePolicyOverlay(QList<PersonalRule> overlay)
    {
        return m_policy->saveOverlay(std::move(overlay));
    }

    // Devices, sessions and usage: forwards to AccountDevices,
    // AccountSessions and AccountUsage, which hold the failure rules.
    QCoro::Task<QList<TunnelDevice>> listDevices() { return devices().list(); }
    QCoro::Task<bool> deleteDevice(const QString &id) { return devices().remove(id); }
    QCoro::Task<QList<DeviceSession>> listSessions() { return sessions().list(); }
    QCoro::Task<bool> revokeSession(const QString &id) { return sessions().revoke(id); }
    QCoro::Task<UsageReport> getUsage(const QString &period) { return usage().report(period); }
    QCoro::Task<QList<UsageByNode>> getUsageByNode(const QString &period) { return usage().byNode(period); }

    // The account's configuration as the server last sent it (the object of
    // "/v1/me/config"); none while there is none.
    virtual std::optional<QJsonObject> configJson() const { return m_config->config(); }

    // Hooks, public because screens and the binder call them.
    // Fetches the account's configuration; a genuine auth rejection ends the
    // session.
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
    virtual void stopConfigStream() { m_config->stopStream(); }

    // ---- Account configuration (AccountConfig) ----
    const std::optional<QJsonObject> &config() const { return m_config->config(); }
    const std::optional<QString> &configEtag() const { return m_config->etag(); }
    void startConfigStream() { m_config->startStream(); }
    bool configStreamWanted() const { return m_config->streamWanted(); }
    bool configStreamOpen() const { return m_config->streamOpen(); }
    bool configStreamReconnectPending() const { return m_config->streamReconnectPending(); }

    // ---- Locations (AccountLocations) ----
    QCoro::Task<QList<LocationCountry>> ensureLocations(bool force = false) { return m_locations->ensure(force); }
    const std::optional<QList<LocationCountry>> &locations() const { return m_locations->catalogue(); }
    const LocationSelection &locationSelection() const { return m_locations->selection(); }
    // Stores the selection, drops the configuration's entity tag and, with a
    // session, fetches the configuration for it (not awaited).
    void setLocationSelection(const LocationSelection &selection);
    // The first server of the catalogue with exactly this host.
    std::optional<LocationPath> lookupLocationPathByHost(const QString &host) const
    {
        return m_locations->pathByHost(host);
    }

signals:
    void changed();
    // Outcomes of the passphrase entry points for the screen that started them.
    void passphraseLoginFinished(bool ok);
    void passphraseSignupSucceeded(const QString &accountNumber, const QString &passphrase);
    void qrLoginApprovalFinished(int request, bool approved);

protected:
    // Step hooks. resetConfigCache() forgets the configuration and its
    // entity tag and removes both from the preferences store.
    virtual void resetConfigCache() { m_config->reset(); }
    // load(): the cached configuration, entity tag and location selection.
    virtual void loadCachedAccountData();
    // load(), with a service: the location catalogue (not awaited).
    virtual void startLocationLoad() { m_locations->startLoad(); }
    // Sign-out, in memory: the configuration and its entity tag.
    virtual void forgetConfig() { m_config->forget(); }
    // Sign-out, last step: an empty location selection, no catalogue.
    virtual void resetLocations() { m_locations->reset(); }

private:
    QCoro::Task<void> switchServer(QString url);
    QCoro::Task<void> clearSessionLocal();
    // Ends the session after a genuine auth rejection of `answer`.
    QCoro::Task<void> judgeAnswer(AccountAnswer answer);
    bool authRejectionIsGenuine();

    // A sign-in's steps once its session is current: a fresh configuration
    // cache, the catalogue, the profile, then the configuration.
    QCoro::Task<void> settleNewSession();
    // The authenticated path handed to the capability classes.
    const AccountDevices &devices();
    const AccountOperations &operations();
    const AccountSessions &sessions();
    const AccountUsage &usage();

    PreferencesStore &m_preferences;
    HalvexBridge &m_bridge;
    AccountProviderSettings m_settings;
    DeviceIdService *m_deviceIds;
    AccountBilling *m_billing;

    // The parts, destroyed before the settings they read.
    std::unique_ptr<AccountServer> m_server;
    std::unique_ptr<AccountSession> m_session;
    std::unique_ptr<AccountProfile> m_profile;
    std::unique_ptr<AccountConfig> m_config;
    std::unique_ptr<AccountLocations> m_locations;
    std::unique_ptr<AccountPolicy> m_policy;
    std::unique_ptr<AccountSignIn> m_signIn;

    bool m_loaded = false;
    int m_lastApprovalRequest = 0;

    // Capabilities, made on first use.
    std::unique_ptr<AccountDevices> m_devices;
    std::unique_ptr<AccountOperations> m_operations;
    std::unique_ptr<AccountSessions> m_sessions;
    std::unique_ptr<AccountUsage> m_usage;
};
