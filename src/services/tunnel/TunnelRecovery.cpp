// SPDX-License-Identifier: MIT
#include "TunnelRecovery.h"

#include "services/core/HalvexBridge.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectivityWatch.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <QPointer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");
} // namespace

TunnelRecovery::TunnelRecovery(TunnelProvider &tunnel, HalvexBridge &bridge, ConnectivityWatch &connectivity,
                               QObject *parent)
    : QObject(parent), m_tunnel(tunnel), m_bridge(bridge), m_connectivity(connectivity)
{
}

void TunnelRecovery::bindSystemEvents(SystemEventService &events)
{
    unbindSystemEvents();
    m_systemEventConnection =
        QObject::connect(&events, &SystemEventService::occurred, this, &TunnelRecovery::onSystemEvent);
}

void TunnelRecovery::unbindSystemEvents()
{
    QObject::disconnect(m_systemEventConnection);
}

QCoro::Task<void> TunnelRecovery::tryAutoConnect()
{
    if (!m_autoConnectPending)
        co_return;
    m_autoConnectPending = false;
    if (m_tunnel.autoConnect() && m_tunnel.activeConfig() && m_tunnel.state() == TunnelState::Disconnected)
        co_await m_tunnel.connectTunnel();
}

void TunnelRecovery::onNetworkRecovered()
{
    if (!m_tunnel.autoConnect())
        return;
    consoleLog(kTag + QStringLiteral("Network recovered, reconnecting..."));
    if (!m_tunnel.isUp())
        m_tunnel.connectFromUi();
}

void TunnelRecovery::onSystemEvent(SystemEvent event)
{
    switch (event) {
    case SystemEvent::Wake:
        QCoro::connect(handleWake(QStringLiteral("wake")), this, [] {});
        break;
    case SystemEvent::Foreground:
        if (m_tunnel.state() == TunnelState::Connecting)
            QCoro::connect(handleWake(QStringLiteral("foreground")), this, [] {});
        break;
    case SystemEvent::WillSleep:
        m_connectivity.stop();
        break;
    }
}

QCoro::Task<void> TunnelRecovery::handleWake(QString reason)
{
    if (m_wakeRecoveryRunning)
        co_return;
    m_wakeRecoveryRunning = true;
    // A child of the holder: while this lives, so does the holder.
    QPointer<TunnelRecovery> self(this);
    consoleLog(kTag + QStringLiteral("system ") + reason + QStringLiteral(" — recovering tunnel"));
    try {
        const bool wasUp = m_tunnel.isUp();
        if (wasUp)
            co_await m_tunnel.disconnectTunnel();
        if (self)
            co_await m_bridge.recoverNetworking();
        if (self && wasUp && m_tunnel.activeConfig())
            co_await m_tunnel.connectTunnel();
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("wake recovery failed: ") + QString::fromUtf8(e.what()));
    }
    if (self)
        m_wakeRecoveryRunning = false;
}
