// SPDX-License-Identifier: MIT
#pragma once

#include "services/system/SystemEvent.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class ConnectivityWatch;
class HalvexBridge;
class SystemEventService;
class TunnelProvider;

// Brings the tunnel back without the user: after the system wakes (or
// comes to the foreground while a connect hangs), when the network returns,
// and once at start when auto-connect is on. It only asks the tunnel
// holder to connect or disconnect; the holder decides the rest.
class TunnelRecovery : public QObject {
    Q_OBJECT

public:
    TunnelRecovery(TunnelProvider &tunnel, HalvexBridge &bridge, ConnectivityWatch &connectivity,
                   QObject *parent = nullptr);

    void bindSystemEvents(SystemEventService &events);
    void unbindSystemEvents();

    // Set when the settings load; the first tryAutoConnect uses it up.
    void armAutoConnect(bool armed) { m_autoConnectPending = armed; }
    bool autoConnectPending() const { return m_autoConnectPending; }
    QCoro::Task<void> tryAutoConnect();

    void onNetworkRecovered();

private:
    void onSystemEvent(SystemEvent event);
    QCoro::Task<void> handleWake(QString reason);

    TunnelProvider &m_tunnel;
    HalvexBridge &m_bridge;
    ConnectivityWatch &m_connectivity;
    QMetaObject::Connection m_systemEventConnection;
    bool m_wakeRecoveryRunning = false;
    bool m_autoConnectPending = false;
};
