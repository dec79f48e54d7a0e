// SPDX-License-Identifier: MIT
#include "HalvexApp.h"

#include "BuildConfig.h"
#include "app/AccessibleControl.h"
#include "app/AppHolders.h"
#include "l10n/L10n.h"
#include "services/account/AccountConfigBinder.h"
#include "services/account/SessionEndTunnelReset.h"
#include "services/account/AccountProvider.h"
#include "services/account/ClientErrorReporter.h"
#include "services/announcements/AnnouncementProvider.h"
#include "services/desktop/TunnelNotifier.h"
#include "services/host/HostPlatform.h"
#include "services/policy/PolicyProvider.h"
#include "services/speedtest/SpeedTestService.h"
#include "services/support/SupportProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/locale/LocaleProvider.h"
#include "services/lock/LockProvider.h"
#include "services/storage/GuardedSecureStore.h"
#include "services/storage/KeyringStatus.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"
#include "theme/SvgIconProvider.h"
#include "theme/ThemeProvider.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>

HalvexApp::HalvexApp(Services services, QObject *parent)
    : QObject(parent), m_services(services), m_keyring(std::make_unique<KeyringStatus>()),
      m_secureStore(std::make_unique<GuardedSecureStore>(services.secureStore, *m_keyring, services.secureStoreWait)),
      m_desktop(std::make_unique<DesktopPreferences>(services.prefs))
{
    installAccessibleControls();
    m_engine.setNetworkAccessManagerFactory(&m_networkAccess);
    m_engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    // The client's own QML modules that load at run time (the QR scanner):
    // installed, under the core's folder; in the build tree beside the
    // executable, where the engine looks anyway.
    m_engine.addImportPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QString::fromUtf8(BuildConfig::coreDirFromExecutable) + QStringLiteral("/qml"));
    m_engine.addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
}

HalvexApp::~HalvexApp()
{
    // The notifier refers to the tunnel, the preferences and the strings, and its hooks capture
    // this, so it goes before the window and before the tunnel is disposed of.
    m_notifier.reset();
    // The window goes first so no binding reads a holder being destroyed.
    const auto roots = m_engine.rootObjects();
    for (QObject *root : roots)
        delete root;
    // Null when start() never ran.
    if (m_tunnel)
        m_tunnel->dispose();
}

HalvexApp *HalvexApp::fromEngine(QQmlEngine *engine)
{
    return qobject_cast<HalvexApp *>(engine->property(kEngineProperty).value<QObject *>());
}

// The three eager holders, in their order, wired before any screen exists.
void HalvexApp::createEagerHolders()
{
    m_tunnel = std::make_unique<TunnelProvider>(
        m_services.bridge, m_services.prefs, m_services.host,
        std::make_unique<HostLookupProbe>(QString::fromUtf8(BuildConfig::connectivityHost)));
    QCoro::connect(m_tunnel->loadConfig(), this, [] {});
    m_split = std::make_unique<SplitTunnelProvider>(m_services.prefs);
    m_split->loadRules();
    m_lock = std::make_unique<LockProvider>(m_services.prefs, *m_secureStore, m_services.host);
    m_tunnel->setSplitTunnelProvider(m_split.get());
    m_tunnel->setConnectVerifier(m_lock.get());
    m_tunnel->bindSystemEvents(m_services.systemEvents);
}

void HalvexApp::createAccountHolders()
{
    m_account = std::make_unique<AccountProvider>(m_services.prefs, *m_secureStore, m_services.bridge, m_services.host,
                                                  AccountProvider::Clock(), m_services.accountSettings);
    QCoro::connect(m_account->load(), this, [] {});
    // The lock reads the keyring after the session: a keyring found locked
    // there is not asked again (its prompt would come back), and a lock
    // that could not be read matters only once a session is there.
    QCoro::connect(m_lock->load(), this, [] {});
    m_sessionEndReset = std::make_unique<SessionEndTunnelReset>(*m_account, *m_tunnel);
    m_policy = std::make_unique<PolicyProvider>(m_services.bridge, m_services.prefs);
    QCoro::connect(m_policy->loadPersonal(), this, [] {});
    m_policy->startPolling(std::chrono::seconds(10));
    m_support = std::make_unique<SupportProvider>(m_services.lifecycle, m_services.host.coreLogPath());
    m_announcements = std::make_unique<AnnouncementProvider>(m_services.lifecycle);
    m_update = std::make_unique<UpdateProvider>(m_services.prefs);
    followAccount();
    connect(m_account.get(), &AccountProvider::changed, this, &HalvexApp::followAccount);
    // The user unlocked the keyring and asked again: what it keeps is read anew.
    connect(m_keyring.get(), &KeyringStatus::retryRequested, this, [this] {
        m_lock->retryLoadFromUi();
        QCoro::connect(m_account->reloadStoredSession(), this, [] {});
    });
}

// Theme and strings must be attached before start() loads QML: an engine without an attached L10n
// makes one of its own, which would not follow the locale holder.
void HalvexApp::createFrameHolders()
{
    m_theme = std::make_unique<ThemeProvider>(m_services.prefs, m_services.host);
    ThemeProvider::attach(&m_engine, m_theme.get());
    m_locale = std::make_unique<LocaleProvider>(m_services.prefs);
    // English is only the starting table; follow() switches at once to the language the locale
    // holder reports.
    m_l10n = std::make_unique<L10n>(QStringLiteral("en"));
    m_l10n->follow(m_locale.get());
    L10n::attach(&m_engine, m_l10n.get());
}

// The followers hear of every change of the account holder.
void HalvexApp::followAccount()
{
    // These three are started one after another without waiting, so their work can overlap. The
    // update holder below gets just the server address text, not the account.
    QCoro::connect(m_policy->attachAccount(*m_account), this, [] {});
    QCoro::connect(m_support->attachAccount(*m_account), this, [] {});
    QCoro::connect(m_announcements->attachAccount(*m_account), this, [] {});
    m_update->attachAccount(m_account->serverUrlText());
}

namespace {

// Holds the reporter until its report is done, even when a newer hook has
// replaced it meanwhile.
QCoro::Task<void> sendReport(std::shared_ptr<ClientErrorReporter> reporter, QString message,
                             std::optional<QString> serverAddr, std::optional<QString> sni)
{
    // The parameters are taken by value so that the coroutine frame owns them after the hook has
    // returned.
    co_await reporter->report(message, serverAddr, sni);
}

} // namespace

AccountConfigBinder *HalvexApp::createSignedInBinder(QObject *owner)
{
    // Replacing the member drops the root's hold on the earlier reporter. The hook keeps only a
    // weak pointer, so an outdated hook does not keep its reporter alive.
    m_errorReporter = std::make_shared<ClientErrorReporter>(*m_account);
    std::weak_ptr<ClientErrorReporter> reporter = m_errorReporter;
    m_tunnel->setErrorReporter([reporter](const QString &message, const std::optional<QString> &serverAddr,
                                          const std::optional<QString> &sni) {
        // Once the reporter is gone, lock() gives null and the error is not reported. The returned
        // task is dropped on purpose: the coroutine runs on without it.
        if (std::shared_ptr<ClientErrorReporter> live = reporter.lock())
            sendReport(std::move(live), message, serverAddr, sni);
    });
    return new AccountConfigBinder(*m_account, *m_tunnel, m_services.lifecycle, {}, owner);
}

SpeedTestService *HalvexApp::createSpeedTestService(QObject *owner)
{
    return new SpeedTestService(&m_services.bridge, m_services.prefs, m_services.speedTestParameters, owner);
}

void HalvexApp::followLifecycle()
{
    // Both holders are used without a null check, so this must run after they are built.
    connect(&m_services.lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
        m_lock->didChangeAppLifecycleState(state);
        m_update->didChangeAppLifecycleState(state);
    });
}

bool HalvexApp::start()
{
    createEagerHolders();
    createAccountHolders();
    createFrameHolders();
    followLifecycle();
    // Has to exist before load(), because bindings may read App while the window is being created.
    m_holders = std::make_unique<AppHolders>(*this);
    m_engine.load(QUrl(QStringLiteral("qrc:/Halvex/Main.qml")));
    // load() returns no result, so a failure shows only as a missing root object. A first root
    // that is not a QQuickWindow counts as a failure too.
    if (!window())
        return false;
    createDesktopFollowers();
    return true;
}

void HalvexApp::createDesktopFollowers()
{
    TunnelNotifier::Hooks hooks;
    hooks.show = [this](const QString &title, const QString &body) {
        if (m_services.host.showNotification(title, body))
            return;
        // No notification service of the host's own (Windows): the tray
        // icon's message, which the system shows as a notification.
        if (QQuickWindow *shown = window()) {
            if (QObject *tray = shown->findChild<QObject *>(QStringLiteral("trayIcon")))
                QMetaObject::invokeMethod(tray, "notify", Q_ARG(QVariant, title), Q_ARG(QVariant, body));
        }
    };
    hooks.windowFocused = [this] {
        const QQuickWindow *shown = window();
        return shown && shown->isVisible() && shown->isActive();
    };
    hooks.locationOf = [this](QString server) { return m_account->serverLabelOnceLocated(std::move(server)); };
    hooks.labelNow = [this](const QString &server) { return m_account->serverLabel(server); };
    m_notifier = std::make_unique<TunnelNotifier>(*m_tunnel, *m_desktop, *m_l10n, std::move(hooks));
}

namespace {

// How long the quit waits for the tunnel to come down.
constexpr std::chrono::seconds kQuitDisconnectWait{5};

// Catching the exception lets the task end normally, so the continuation in quit() still runs
// after a failed disconnect.
QCoro::Task<void> disconnectQuietly(TunnelProvider &tunnel)
{
    try {
        co_await tunnel.disconnectTunnel();
    } catch (const std::exception &) {
        // Leaving anyway; the failure was logged where it happened.
    }
}

} // namespace

void HalvexApp::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    // exit(), not quit(): quit() first asks every window to close, and the
    // main window refuses while it closes to the tray, which cancels the quit.
    QTimer::singleShot(kQuitDisconnectWait, qApp, [] { QCoreApplication::exit(0); });
    QCoro::connect(disconnectQuietly(*m_tunnel), this, [] { QCoreApplication::exit(0); });
}

// Null until QML has loaded, so callers have to check.
QQuickWindow *HalvexApp::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
