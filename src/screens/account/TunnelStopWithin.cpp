// SPDX-License-Identifier: MIT
#include "TunnelStopWithin.h"

#include "services/account/SharedTaskSignal.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// Whether the race has ended, and the signal that ends it.
struct StopRace
{
    bool settled = false;
    SharedTaskSignal done;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        emit done.finished();
    }
};

QCoro::Task<void> disconnectQuietly(TunnelProvider &tunnel)
{
    try {
        co_await tunnel.disconnectTunnel();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] disconnect before sign-out failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

QCoro::Task<void> stopTunnelWithin(TunnelProvider &tunnel, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<StopRace>();
    QTimer::singleShot(limit, &race->done, [race = race.get()] { race->settle(); });
    // The disconnect keeps the race alive until it ends, even after the
    // time limit has let the caller go on.
    auto onStopped = [race] { race->settle(); };
    QCoro::connect(disconnectQuietly(tunnel), &tunnel, onStopped);
    if (race->settled)
        co_return;
    co_await qCoro(&race->done, &SharedTaskSignal::finished);
}
