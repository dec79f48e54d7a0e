// SPDX-License-Identifier: MIT
#include "ServerLatencyPinger.h"

#include "services/core/HalvexBridge.h"
#include "services/tunnel/SavedConfigsModel.h"
#include "util/ConsoleLog.h"
#include "util/TaskTimeout.h"

#include <QPointer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");
} // namespace

ServerLatencyPinger::ServerLatencyPinger(HalvexBridge &bridge, SavedConfigsModel &saved,
                                         std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_saved(saved), m_limit(limit)
{
}

QCoro::Task<void> ServerLatencyPinger::pingAll()
{
    // A child of the tunnel holder, which owns the saved configurations.
    QPointer<ServerLatencyPinger> self(this);
    const QList<TunnelConfig> snapshot = m_saved.configs();
    for (int i = 0; i < snapshot.size(); ++i) {
        // The snapshot lives in this coroutine's frame across the awaits.
        const TunnelConfig &c = snapshot.at(i);
        int latency = -1;
        try {
            auto test = m_bridge.testConnection(c.server, c.sni, c.fingerprint, c.psk, c.transport);
            const auto outcome = co_await TaskTimeout::await(std::move(test), m_limit);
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
