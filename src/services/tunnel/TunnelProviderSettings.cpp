// SPDX-License-Identifier: MIT
// The settings side of TunnelProvider: loading, the setters that reach the
// core, and the latency pings of the saved servers. The values themselves
// live in TunnelSettings and SavedConfigsModel.
#include "TunnelProvider.h"

#include "services/core/HalvexBridge.h"
#include "util/ConsoleLog.h"
#include "util/TaskTimeout.h"

#include <QTimer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");
} // namespace

QCoro::Task<void> TunnelProvider::loadConfig()
{
    checkCore();
    m_settings.load();
    // Asked after the load's first notification so the core's answer wins.
    QTimer::singleShot(0, this, &TunnelProvider::refreshAutostart);
    const QString storedDns = m_saved.load();
    m_settings.adoptConfigurationDns(storedDns);

    QTimer::singleShot(m_timing.firstPingDelay, this, [this] { QCoro::connect(pingAllServers(), this, [] {}); });
    m_autoConnectPending = autoConnect();
    co_return;
}

bool TunnelProvider::checkCore()
{
    const std::optional<HalvexFFI::LoadProblem> problem = m_bridge.coreProblem();
    const bool same = problem.has_value() == m_coreProblem.has_value()
                      && (!problem || (problem->libraryError == m_coreProblem->libraryError
                                       && problem->missingExports == m_coreProblem->missingExports));
    m_coreProblem = problem;
    if (!same)
        emit changed();
    return !problem;
}

void TunnelProvider::refreshAutostart()
{
    try {
        m_settings.showAutostart(m_bridge.isAutostartInstalled());
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("autostart query failed: ") + QString::fromUtf8(e.what()));
    }
}

void TunnelProvider::syncManagedConfigs(const QList<TunnelConfig> &incoming)
{
    const std::optional<TunnelConfig> before = activeConfig();
    m_saved.syncManaged(incoming);
    const std::optional<TunnelConfig> now = activeConfig();
    if (before && now && now->server != before->server)
        emit activeServerReplaced(now->server);
    QCoro::connect(pingAllServers(), this, [] {});
}

QCoro::Task<void> TunnelProvider::pingAllServers()
{
    QPointer<TunnelProvider> self(this);
    const QList<TunnelConfig> snapshot = configs();
    for (int i = 0; i < snapshot.size(); ++i) {
        // The snapshot lives in this coroutine's frame across the awaits.
        const TunnelConfig &c = snapshot.at(i);
        int latency = -1;
        try {
            auto test = m_bridge.testConnection(c.server, c.sni, c.fingerprint, c.psk, c.transport);
            const auto outcome = co_await TaskTimeout::await(std::move(test), m_timing.pingLimit);
            const ConnectionTestResult result = outcome.value_or(ConnectionTestResult{-1, QStringLiteral("timeout")});
            latency = result.error && !result.error->isEmpty() ? -1 : result.latencyMs;
        } catch (const std::exception &e) {
            consoleLog(kTag + QStringLiteral("ping server %1 failed: ").arg(i) + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        // The list may have changed while the test ran: only a result for
        // the same server at the same place is kept.
        m_saved.setLatency(i, c.server, latency);
    }
}

// ---- setters that reach the core ------------------------------------------------

QCoro::Task<void> TunnelProvider::setKillSwitch(bool value)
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

QCoro::Task<void> TunnelProvider::setDnsUpstream(QString value)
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

QCoro::Task<void> TunnelProvider::setAutostart(bool value)
{
    const bool old = autostart();
    m_settings.showAutostart(value);
    QPointer<TunnelProvider> self(this);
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
    m_lastError = TunnelError::autostartRejected(*error);
    m_settings.showAutostart(old);
}

// Starts the coroutine and returns without waiting, for callers that cannot await a task. The two
// functions below do the same for their settings.
void TunnelProvider::setKillSwitchFromUi(bool value)
{
    QCoro::connect(setKillSwitch(value), this, [] {});
}

void TunnelProvider::setDnsUpstreamFromUi(const QString &value)
{
    QCoro::connect(setDnsUpstream(value), this, [] {});
}

void TunnelProvider::setAutostartFromUi(bool value)
{
    QCoro::connect(setAutostart(value), this, [] {});
}
