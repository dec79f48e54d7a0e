// SPDX-License-Identifier: MIT
#include "HalvexApp.h"

#include "BuildConfig.h"
#include "app/AppHolders.h"
#include "l10n/L10n.h"
#include "services/locale/LocaleProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include <QCoro/QCoroTask>
#include <QQuickWindow>
#include <QVariant>

HalvexApp::HalvexApp(Services services, QObject *parent) : QObject(parent), m_services(services)
{
    m_engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(this)));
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

void HalvexApp::createHolders()
{
    // The eager holders, in their order, wired before any screen exists.
    m_tunnel = std::make_unique<TunnelProvider>(
        m_services.bridge, m_services.prefs, m_services.host,
        std::make_unique<HostLookupProbe>(QString::fromUtf8(BuildConfig::connectivityHost)));
    QCoro::connect(m_tunnel->loadConfig(), this, [] {});
    m_split = std::make_unique<SplitTunnelProvider>(m_services.prefs);
    m_split->loadRules();
    m_tunnel->setSplitTunnelProvider(m_split.get());
    m_tunnel->bindSystemEvents(m_services.systemEvents);
    m_locale = std::make_unique<LocaleProvider>(m_services.prefs);
    m_l10n = std::make_unique<L10n>(QStringLiteral("en"));
    m_l10n->follow(m_locale.get());
    L10n::attach(&m_engine, m_l10n.get());
    m_holders = std::make_unique<AppHolders>(*this);
}

bool HalvexApp::start()
{
    createHolders();
    m_engine.load(QUrl(QStringLiteral("qrc:/Halvex/Main.qml")));
    return window() != nullptr;
}

QQuickWindow *HalvexApp::window() const
{
    const auto roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
