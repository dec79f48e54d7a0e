// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/SplitTunnelRules.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class HalvexBridge;
class SplitTunnelProvider;
class TunnelSettings;

// Starts the core's tunnel for one connect attempt: the configuration it
// is given carries the current settings and split rules, the start runs in
// the configured mode and is waited for at most the connect limit.
class TunnelStarter : public QObject {
    Q_OBJECT

public:
    TunnelStarter(HalvexBridge &bridge, const TunnelSettings &settings, std::chrono::milliseconds connectLimit,
                  QObject *parent = nullptr);

    void setSplitTunnelProvider(SplitTunnelProvider *split);
    // The active configuration with the current settings and the split
    // rules (the given ones, else the split-tunnel holder's).
    TunnelConfig configToSend(const TunnelConfig &active, const std::optional<SplitTunnelRules> &given) const;
    // The error that ended the start; none when the tunnel runs.
    QCoro::Task<std::optional<TunnelError>> start(TunnelConfig config);

private:
    QCoro::Task<void> stopLateTunnel();

    HalvexBridge &m_bridge;
    const TunnelSettings &m_settings;
    std::chrono::milliseconds m_connectLimit;
    QPointer<SplitTunnelProvider> m_split;
};
