// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class HalvexBridge;
class TunnelError;
class TunnelSettings;
class TunnelStateMachine;

// The settings that reach the core: the kill switch and the DNS upstream
// also change a running tunnel, autostart is installed by the core and
// kept only when it agreed.
class CoreSettingsRelay : public QObject {
    Q_OBJECT

public:
    // Told why the core refused autostart, before the settings notify.
    using RejectionSink = std::function<void(const TunnelError &)>;

    CoreSettingsRelay(HalvexBridge &bridge, TunnelSettings &settings, const TunnelStateMachine &machine,
                      RejectionSink rejected, QObject *parent = nullptr);

    QCoro::Task<void> setKillSwitch(bool value);
    QCoro::Task<void> setDnsUpstream(QString value);
    QCoro::Task<void> setAutostart(bool value);
    // Shows whether the core has autostart installed.
    void refreshAutostart();

private:
    HalvexBridge &m_bridge;
    TunnelSettings &m_settings;
    const TunnelStateMachine &m_machine;
    RejectionSink m_rejected;
};
