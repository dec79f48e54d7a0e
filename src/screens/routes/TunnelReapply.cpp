// SPDX-License-Identifier: MIT
#include "TunnelReapply.h"

// Restarts a tunnel that is connected or connecting. The disconnect is awaited before the connect,
// and the guarded pointer is tested again between them because the tunnel can be destroyed during
// the wait.
void TunnelReapply::setTunnel(TunnelProvider *tunnel)
{
    if (m_tunnel == tunnel)
        return;
    m_tunnel = tunnel;
    emit tunnelChanged();
}

bool TunnelReapply::tunnelUp(const TunnelProvider &tunnel)
{
    return tunnel.state() == TunnelState::Connected || tunnel.state() == TunnelState::Connecting;
}

QCoro::Task<void> TunnelReapply::reconnect(QPointer<TunnelProvider> tunnel)
{
    if (!tunnel)
        co_return;
    co_await tunnel->disconnectTunnel();
    if (!tunnel)
        co_return;
    co_await tunnel->connectTunnel();
}

bool TunnelReapply::reconnectIfUp()
{
    if (!m_tunnel || !tunnelUp(*m_tunnel))
        return false;
    // The coroutine gets its own copy of the pointer, so a later setTunnel does not redirect a
    // restart under way.
    QCoro::connect(reconnect(m_tunnel), this, [] {});
    return true;
}
