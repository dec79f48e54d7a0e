// SPDX-License-Identifier: MIT
#include "HalvexApp.h"

#include "BuildConfig.h"
#include "app/AppHolders.h"
#include "l10n/L10n.h"
#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/locale/LocaleProvider.h"
#include "services/lock/LockProvider.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"
#include "theme/ThemeProvider.h"

#include <QCoro/QCoroTask>
#include <QQuickWindow>
#include <QVariant>

HalvexApp::HalvexApp(Services services, QObject *parent) : QObject(parent), m_services(services)
{
    m_engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    m_engine.addImportPath(QStringLiteral("qrc:/"));
}

HalvexApp::~HalvexApp()
{
    // The window goes first so no binding reads a holder being destroyed.
    const auto roots = m_engine.rootObjects();
    for (QObject *root : roots)
        delete root;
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
    m_lock = std::make_unique<LockProvider>(m_services.prefs, m_services.secureStore, m_services.host);
    QCoro::connect(m_lock->load(), this, [] {});
    m_tunnel->setSplitTunnelProvider(m_split.get());
    m_tunnel->setConnectVerifier(m_lock.get());
    m_tunnel->bindSystemEvents(m_services.systemEvents);
}

void HalvexApp::createAccountHolders()
{
    m_account = std::make_unique<AccountProvider>(m_services.prefs, m_services.secureStore, m_services.bridge,
                                                  m_services.host, AccountProvider::Clock(),
                                                  m_services.accountSettings);
    QCoro::connect(m_account->load(), this, [] {});
    m_update = std::make_unique<UpdateProvider>(m_services.prefs);
    followAccount();
    connect(m_account.get(), &AccountProvider::changed, this, &HalvexApp::followAccount);
}

void HalvexApp::createFrameHolders()
{
    m_theme = std::make_unique<ThemeProvider>(m_services.prefs, m_services.host);
    ThemeProvider::attach(&m_engine, m_theme.get());
    m_locale = std::make_unique<LocaleProvider>(m_services.prefs);
    m_l10n = std::make_unique<L10n>(QStringLiteral("en"));
    m_l10n->follow(m_locale.get());
    L10n::attach(&m_engine, m_l10n.get());
}

// The followers hear of every change of the account holder.
void HalvexApp::followAccount()
{
    m_update->attachAccount(m_account->serverUrlText());
}

void HalvexApp::followLifecycle()
{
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
    m_holders = std::make_unique<AppHolders>(*this);
    m_engine.load(QUrl(QStringLiteral("qrc:/Halvex/Main.qml")));
    return window() != nullptr;
}

QQuickWindow *HalvexApp::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
