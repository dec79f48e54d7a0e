// SPDX-License-Identifier: MIT
#include "HalvexApp.h"

#include <QQuickWindow>
#include <QVariant>

HalvexApp::HalvexApp(HalvexBridge &bridge, QObject *parent) : QObject(parent), m_bridge(bridge)
{
    m_engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

HalvexApp::~HalvexApp() = default;

HalvexApp *HalvexApp::fromEngine(QQmlEngine *engine)
{
    return qobject_cast<HalvexApp *>(engine->property(kEngineProperty).value<QObject *>());
}

void HalvexApp::createHolders()
{
    // The state holders arrive here in their fixed order: tunnel, split
    // tunnel and lock first (wired together), then the account followers.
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
