// SPDX-License-Identifier: MIT
#include "TunnelStopWithin.h"

#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"
#include "util/TaskTimeout.h"

#include <exception>

namespace {

// Never throws, as a task raced against a time limit must not.
QCoro::Task<bool> disconnectQuietly(TunnelProvider &tunnel)
{
    try {
        co_await tunnel.disconnectTunnel();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] disconnect before sign-out failed: ") + QString::fromUtf8(error.what()));
    }
    co_return true;
}

} // namespace

QCoro::Task<void> stopTunnelWithin(TunnelProvider &tunnel, std::chrono::milliseconds limit)
{
    co_await TaskTimeout::await(disconnectQuietly(tunnel), limit);
}
