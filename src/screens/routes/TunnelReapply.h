// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelProvider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// Makes changed routing take effect at once: a tunnel that is up or coming up
// is taken down and started again (which reads the current rules and
// location); a tunnel that is down is left alone.
class TunnelReapply : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel WRITE setTunnel NOTIFY tunnelChanged)

public:
    using QObject::QObject;

    TunnelProvider *tunnel() const { return m_tunnel; }
    void setTunnel(TunnelProvider *tunnel);

    // Connected or connecting.
    static bool tunnelUp(const TunnelProvider &tunnel);
    // Waits for the disconnect, then for the connect.
    static QCoro::Task<void> reconnect(QPointer<TunnelProvider> tunnel);

    // True when a reconnect was started (the tunnel was up).
    Q_INVOKABLE bool reconnectIfUp();

signals:
    void tunnelChanged();

private:
    QPointer<TunnelProvider> m_tunnel;
};
