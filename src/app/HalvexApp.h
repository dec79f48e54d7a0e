// SPDX-License-Identifier: MIT
#pragma once

#include "screens/speedtest/SpeedTestConnectWait.h"
#include "services/account/AccountProviderSettings.h"
#include "services/desktop/DesktopPreferences.h"
#include "app/LocalOnlyNetworkAccess.h"
#include "services/desktop/LinkInbox.h"
#include "services/speedtest/SpeedTestParameters.h"

#include <QObject>
#include <QQmlApplicationEngine>

#include <chrono>
#include <memory>

class AccountConfigBinder;
class AccountProvider;
class AnnouncementProvider;
class ClientErrorReporter;
class AppHolders;
class AppLifecycle;
class GuardedSecureStore;
class HalvexBridge;
class HostPlatform;
class KeyringStatus;
class L10n;
class LocaleProvider;
class LockProvider;
class PolicyProvider;
class PreferencesStore;
class QQuickWindow;
class SecureStore;
class SessionEndTunnelReset;
class SpeedTestService;
class SplitTunnelProvider;
class SupportProvider;
class SystemEventService;
class ThemeProvider;
class TunnelNotifier;
class TunnelProvider;
class UpdateProvider;

// The application root: owns the long-lived state holders, wires them
// together, publishes them to QML (the `App` singleton) and shows the
// window whose home page is the gate.
class HalvexApp : public QObject {
    Q_OBJECT
public:
    struct Services {
        HalvexBridge &bridge;
        PreferencesStore &prefs;
        SecureStore &secureStore;
        HostPlatform &host;
        SystemEventService &systemEvents;
        AppLifecycle &lifecycle;
        // Built-in account values; tests point the default server at their own.
        AccountProviderSettings accountSettings = {};
        // The speed test's phases and waits; tests shorten them.
        SpeedTestParameters speedTestParameters = {};
        SpeedTestConnectWait speedTestConnectWait = {};
        // How long a keyring operation may take before the client goes on
        // without it (an unlock prompt nobody answers); tests shorten it.
        std::chrono::milliseconds secureStoreWait = std::chrono::seconds(15);
    };

    explicit HalvexApp(Services services, QObject *parent = nullptr);
    ~HalvexApp() override;

    // Builds the holders, then loads the window. False when QML failed to load.
    bool start();

    QQmlApplicationEngine &engine() { return m_engine; }
    QQuickWindow *window() const;

    TunnelProvider &tunnel() { return *m_tunnel; }
    SplitTunnelProvider &split() { return *m_split; }
    AccountProvider &account() { return *m_account; }
    PolicyProvider &policy() { return *m_policy; }
    SupportProvider &support() { return *m_support; }
    AnnouncementProvider &announcements() { return *m_announcements; }
    UpdateProvider &update() { return *m_update; }
    ThemeProvider &theme() { return *m_theme; }
    LocaleProvider &locale() { return *m_locale; }
    LockProvider &lock() { return *m_lock; }
    HostPlatform &host() { return m_services.host; }
    // Links from outside waiting for the signed-in screens; there from the
    // start, so the command line's link can be delivered before the window.
    LinkInbox &links() { return m_links; }
    DesktopPreferences &desktop() { return *m_desktop; }
    // What the keyring's answers said; the window tells the user.
    KeyringStatus &keyring() { return *m_keyring; }

    // Disconnects, then leaves the event loop; a disconnect that hangs
    // does not hold the quit beyond a few seconds.
    void quit();
    // The core binding, for screens that run core tests of their own (pings).
    HalvexBridge &bridge() { return m_services.bridge; }
    AppHolders *holders() { return m_holders.get(); }
    // The settings store the holders share; screens that keep a setting of
    // their own (the setup wizard's "seen" mark) write it here.
    PreferencesStore &prefs() { return m_services.prefs; }

    // The gate's signed-in page: a fresh error-report hook in the tunnel
    // holder, then the configuration binder the main screen lives in.
    // The binder is owned by the caller (the page).
    AccountConfigBinder *createSignedInBinder(QObject *owner);

    // A speed test engine of the speed test screen's own, on the root's core
    // and preferences, owned by owner.
    SpeedTestService *createSpeedTestService(QObject *owner);
    SpeedTestConnectWait speedTestConnectWait() const { return m_services.speedTestConnectWait; }

    // Engine property under which QML singletons find their root.
    static constexpr const char *kEngineProperty = "halvexApp";
    static HalvexApp *fromEngine(QQmlEngine *engine);

private:
    void createEagerHolders();
    void createAccountHolders();
    void createFrameHolders();
    void followAccount();
    void followLifecycle();
    void createDesktopFollowers();

    Services m_services;
    // Before the holders that use them, so they go after them.
    std::unique_ptr<KeyringStatus> m_keyring;
    std::unique_ptr<GuardedSecureStore> m_secureStore;
    std::unique_ptr<TunnelProvider> m_tunnel;
    std::unique_ptr<SplitTunnelProvider> m_split;
    std::unique_ptr<LockProvider> m_lock;
    std::unique_ptr<AccountProvider> m_account;
    std::unique_ptr<PolicyProvider> m_policy;
    std::unique_ptr<SupportProvider> m_support;
    std::unique_ptr<AnnouncementProvider> m_announcements;
    std::shared_ptr<ClientErrorReporter> m_errorReporter;
    std::unique_ptr<UpdateProvider> m_update;
    std::unique_ptr<SessionEndTunnelReset> m_sessionEndReset;
    std::unique_ptr<ThemeProvider> m_theme;
    std::unique_ptr<LocaleProvider> m_locale;
    std::unique_ptr<L10n> m_l10n;
    std::unique_ptr<AppHolders> m_holders;
    LinkInbox m_links;
    std::unique_ptr<DesktopPreferences> m_desktop;
    std::unique_ptr<TunnelNotifier> m_notifier;
    bool m_quitting = false;
    // Before the engine, which uses it to its end.
    LocalOnlyNetworkAccess m_networkAccess;
    QQmlApplicationEngine m_engine;
};
