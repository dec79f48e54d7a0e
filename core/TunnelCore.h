// SPDX-License-Identifier: MIT
// The state behind the exported C functions: the running development tunnel,
// its settings, the routing policy and the diagnostic log. Every operation is
// safe to call from any thread; start and stop are serialised while queries
// keep answering.
#pragma once

#include "DiagnosticLog.h"
#include "PolicyState.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class Socks5Server;

class TunnelCore {
public:
    enum class Mode { Proxy, DesktopVpn };

    TunnelCore();
    ~TunnelCore();
    TunnelCore(const TunnelCore &) = delete;
    TunnelCore &operator=(const TunnelCore &) = delete;

    // Status results: empty on success, else the error text.
    std::string start(std::string_view configJson, Mode mode);
    std::string stop();
    std::string setKillSwitch(bool enabled);
    std::string setDnsUpstream(std::string_view upstream);
    std::string refreshPolicy();
    std::string setPolicyCategoryEnabled(std::string_view code, bool enabled);
    std::string clearPolicyCategoryOverride(std::string_view code);
    std::string setUserPolicyOverlay(bool policyDisabled, std::string_view overlayJson);
    std::string installAutostart();
    std::string uninstallAutostart();
    std::string recoverNetworking();

    // Queries.
    std::string connectionState() const;
    std::string statsJson() const;
    std::string listenAddress() const;
    std::string policyStatusJson() const;
    bool isAutostartInstalled() const;
    std::string testConnection(std::string_view server);

    // For errors found before the core is reached (a missing argument).
    void logError(std::string_view what);

private:
    using Clock = std::chrono::steady_clock;

    std::shared_ptr<Socks5Server> runningServer() const;
    void restorePolicyOverridesOnce();

    std::mutex m_lifecycleMutex; // one start or stop at a time
    mutable std::mutex m_stateMutex;
    std::mutex m_autostartMutex;
    std::shared_ptr<Socks5Server> m_server;
    Clock::time_point m_startedAt{};
    bool m_killSwitch = false;
    std::string m_dnsUpstream = "1.1.1.1:53";
    DiagnosticLog m_log;
    PolicyState m_policy;
    bool m_overridesRestored = false;
};
