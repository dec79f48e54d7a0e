// SPDX-License-Identifier: MIT
#include "TunnelStarter.h"

#include "services/core/HalvexBridge.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelSettings.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"
#include "util/TaskTimeout.h"

#include <functional>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");
} // namespace

TunnelStarter::TunnelStarter(HalvexBridge &bridge, const TunnelSettings &settings,
                             std::chrono::milliseconds connectLimit, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_settings(settings), m_connectLimit(connectLimit)
{
}

void TunnelStarter::setSplitTunnelProvider(SplitTunnelProvider *split)
{
    m_split = split;
}

TunnelConfig TunnelStarter::configToSend(const TunnelConfig &active, const std::optional<SplitTunnelRules> &given) const
{
    std::optional<SplitTunnelRules> rules = given;
    if (!rules && m_split)
        rules = m_split->rules();
    const TunnelSettings &s = m_settings;
    if (rules) {
        return active.copyWith(s.disableIpv6(), s.dnsUpstream(), s.killSwitch(), s.systemKillSwitch(),
                               s.tlsFingerprintOverride(), rules->mode, rules->excludedIPs, rules->excludedDomains);
    }
    return active.copyWith(s.disableIpv6(), s.dnsUpstream(), s.killSwitch(), s.systemKillSwitch(),
                           s.tlsFingerprintOverride());
}

// The core call itself is not cancelled on time-out.
QCoro::Task<std::optional<TunnelError>> TunnelStarter::start(TunnelConfig config)
{
    const bool desktop = m_settings.desktopVpnEnabled();
    const QString name = desktop ? QStringLiteral("startDesktopVPN") : QStringLiteral("startTunnel");
    try {
        QCoro::Task<std::optional<QString>> call = desktop ? m_bridge.startDesktopVPN(config)
                                                           : m_bridge.startTunnel(config);
        // A start that succeeds after the limit leaves a tunnel nobody asked
        // for any more, and the core would refuse every later start while it
        // runs: it is stopped at once.
        QPointer<TunnelStarter> self(this);
        std::function<void(std::optional<QString>)> stopLateSuccess = [self, name](std::optional<QString> error) {
            if (error || !self)
                return;
            consoleLog(kTag + name + QStringLiteral(" succeeded after the limit; stopping that tunnel"));
            startDetached(self->stopLateTunnel());
        };
        const auto outcome = co_await TaskTimeout::await(std::move(call), m_connectLimit, std::move(stopLateSuccess));
        if (!outcome) {
            const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(m_connectLimit).count();
            co_return TunnelError::startTimedOut(name, seconds);
        }
        if (const std::optional<QString> &answer = *outcome)
            co_return TunnelError::fromCoreAnswer(*answer);
        co_return std::nullopt;
    } catch (const std::exception &e) {
        co_return TunnelError::startFailed(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> TunnelStarter::stopLateTunnel()
{
    try {
        if (const std::optional<QString> error = co_await m_bridge.stopTunnel())
            consoleLog(kTag + QStringLiteral("late tunnel not stopped: ") + *error);
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("late tunnel not stopped: ") + QString::fromUtf8(e.what()));
    }
}
