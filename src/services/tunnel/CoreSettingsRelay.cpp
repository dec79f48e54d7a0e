// SPDX-License-Identifier: MIT
#include "CoreSettingsRelay.h"

#include "services/core/HalvexBridge.h"
#include "services/tunnel/TunnelError.h"
#include "services/tunnel/TunnelSettings.h"
#include "services/tunnel/TunnelStateMachine.h"
#include "util/ConsoleLog.h"

#include <QPointer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");
} // namespace

CoreSettingsRelay::CoreSettingsRelay(HalvexBridge &bridge, TunnelSettings &settings, const TunnelStateMachine &machine,
                                     RejectionSink rejected, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_settings(settings), m_machine(machine), m_rejected(std::move(rejected))
{
}

QCoro::Task<void> CoreSettingsRelay::setKillSwitch(bool value)
{
    m_settings.setKillSwitch(value);
    if (!m_machine.is(TunnelState::Connected))
        co_return;
    try {
        co_await m_bridge.setKillSwitch(value);
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("kill switch update failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CoreSettingsRelay::setDnsUpstream(QString value)
{
    m_settings.setDnsUpstream(value);
    if (!m_machine.is(TunnelState::Connected))
        co_return;
    try {
        co_await m_bridge.setDnsUpstream(value);
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("DNS upstream update failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> CoreSettingsRelay::setAutostart(bool value)
{
    const bool old = m_settings.autostart();
    m_settings.showAutostart(value);
    // A child of the tunnel holder, which owns the settings.
    QPointer<CoreSettingsRelay> self(this);
    std::optional<QString> error;
    try {
        // Not one conditional expression with a co_await in each branch:
        // GCC 12 frees the awaited text before the assignment copies it.
        if (value)
            error = co_await m_bridge.installAutostart();
        else
            error = co_await m_bridge.uninstallAutostart();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!error) {
        m_settings.storeAutostart(value);
        co_return;
    }
    // The error first: the settings' notification carries both.
    if (m_rejected)
        m_rejected(TunnelError::autostartRejected(*error));
    m_settings.showAutostart(old);
}

void CoreSettingsRelay::refreshAutostart()
{
    try {
        m_settings.showAutostart(m_bridge.isAutostartInstalled());
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("autostart query failed: ") + QString::fromUtf8(e.what()));
    }
}
