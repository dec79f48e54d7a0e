// SPDX-License-Identifier: MIT
#include "TunnelCore.h"

#include "AutostartRegistration.h"
#include "ConnectionProbe.h"
#include "CoreConfig.h"
#include "HostPort.h"
#include "JsonValue.h"
#include "PolicyOverrideFile.h"
#include "Socks5Server.h"

namespace {

using namespace std::chrono_literals;

// Runs one local proxy server at a time and answers questions about it, next to the policy,
// autostart and logging calls. Start and stop hold m_lifecycleMutex for their whole run and take
// m_stateMutex just for the short steps in which the server pointer and its settings change hands.
// State and statistics queries take m_stateMutex alone, copy what they need and work on the copy,
// so a slow start or stop doesn't hold them up. Where both locks are needed, the lifecycle lock
// comes first.
constexpr auto kConnectionTestTimeout = 5s;

// Feeds the log texts and nothing else: both modes start the same server from the same settings.
const char *modeName(TunnelCore::Mode mode)
{
    return mode == TunnelCore::Mode::Proxy ? "proxy" : "desktop VPN";
}

} // namespace

TunnelCore::TunnelCore()
    : m_policy([](const PolicyState::Overrides &overrides) { return PolicyOverrideFile::save(overrides); })
{
}

TunnelCore::~TunnelCore()
{
    // A host that unloads the library or exits with the tunnel up still gets
    // its sockets closed and the loop thread joined.
    if (const auto server = runningServer())
        server->stop();
}

// Hands out a copy of the pointer, so the server stays alive for the caller even if stop() empties
// the member right afterwards. It takes m_stateMutex, which isn't recursive, so code that already
// holds that lock must read m_server directly.
std::shared_ptr<Socks5Server> TunnelCore::runningServer() const
{
    std::lock_guard lock(m_stateMutex);
    return m_server;
}

std::string TunnelCore::start(std::string_view configJson, Mode mode)
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    if (runningServer()) {
        m_log.write(std::string("start (") + modeName(mode) + ") refused: the tunnel is already running");
        return "tunnel already running";
    }

    std::string error;
    const auto config = CoreConfig::fromJson(configJson, &error);
    if (!config) {
        m_log.write(std::string("start (") + modeName(mode) + ") failed: " + error);
        return error;
    }

    auto server = std::make_shared<Socks5Server>();
    error = server->start(config->listen);
    if (!error.empty()) {
        m_log.write(std::string("start (") + modeName(mode) + ") failed: " + error);
        return error;
    }

    {
        std::lock_guard lock(m_stateMutex);
        m_server = server;
        m_startedAt = Clock::now();
        m_killSwitch = config->killSwitch;
        m_dnsUpstream = config->dnsUpstream.toString();
        restorePolicyOverridesOnce();
        m_policy.setTunnelRunning(true);
    }
    // The user id and the pre-shared key stay out of the log.
    m_log.write(std::string("start (") + modeName(mode) + "): server=" + config->server
                + " transport=" + config->transport + " listen=" + server->listenAddress() + " dns_upstream="
                + config->dnsUpstream.toString() + " kill_switch=" + (config->killSwitch ? "on" : "off"));
    return {};
}

// The first start of a run reads what the user switched in earlier runs;
// from then on this run's state is the truth and every change is saved.
void TunnelCore::restorePolicyOverridesOnce()
{
    if (m_overridesRestored)
        return;
    m_overridesRestored = true;
    const PolicyOverrideFile::Loaded loaded = PolicyOverrideFile::load();
    if (!loaded.problem.empty()) {
        m_log.write(loaded.problem);
        return;
    }
    const std::size_t restored = m_policy.restoreOverrides(loaded.overrides);
    if (!loaded.overrides.empty())
        m_log.write("policy overrides restored: " + std::to_string(restored) + " of "
                    + std::to_string(loaded.overrides.size()));
}

std::string TunnelCore::stop()
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    std::shared_ptr<Socks5Server> server;
    {
        std::lock_guard lock(m_stateMutex);
        server = std::move(m_server);
        m_policy.setTunnelRunning(false);
    }
    if (!server)
        return {};
    server->stop();
    const TrafficCounters &counters = server->counters();
    m_log.write("stop: up=" + std::to_string(counters.bytesUp.load())
                + " down=" + std::to_string(counters.bytesDown.load())
                + " connections=" + std::to_string(counters.connectionCount.load()));
    return {};
}

std::string TunnelCore::connectionState() const
{
    return runningServer() ? "connected" : "disconnected";
}

std::string TunnelCore::statsJson() const
{
    std::shared_ptr<Socks5Server> server;
    bool killSwitch = false;
    Clock::time_point startedAt;
    {
        std::lock_guard lock(m_stateMutex);
        server = m_server;
        killSwitch = m_killSwitch;
        startedAt = m_startedAt;
    }
    JsonValue stats(JsonValue::Object{});
    const TrafficCounters *counters = server ? &server->counters() : nullptr;
    const auto load = [&](const auto TrafficCounters::*member) -> std::int64_t {
        return counters ? std::int64_t((counters->*member).load(std::memory_order_relaxed)) : 0;
    };
    stats.insert("bytes_up", load(&TrafficCounters::bytesUp));
    stats.insert("bytes_down", load(&TrafficCounters::bytesDown));
    stats.insert("active_streams", load(&TrafficCounters::activeStreams));
    stats.insert("connection_count", load(&TrafficCounters::connectionCount));
    stats.insert("connected", server != nullptr);
    stats.insert("conn_state", server ? "connected" : "disconnected");
    stats.insert("kill_switch", killSwitch);
    const auto uptime = server ? std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - startedAt).count() : 0;
    stats.insert("uptime_seconds", std::int64_t(uptime));
    return stats.dump();
}

std::string TunnelCore::listenAddress() const
{
    const auto server = runningServer();
    return server ? server->listenAddress() : std::string();
}

std::string TunnelCore::setKillSwitch(bool enabled)
{
    {
        // Accepted with or without a running tunnel and reported by statsJson(); the next
        // successful start overwrites it.
        std::lock_guard lock(m_stateMutex);
        m_killSwitch = enabled;
    }
    m_log.write(std::string("kill switch ") + (enabled ? "on" : "off"));
    return {};
}

std::string TunnelCore::setDnsUpstream(std::string_view upstream)
{
    std::string error;
    // The rule turns down port 0. On an error the function returns before the store, so the
    // previous upstream stays.
    const auto address = HostPort::parse(upstream, HostPort::PortRule::NonZero, &error);
    if (!address) {
        m_log.write("dns upstream refused: " + error);
        return error;
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_dnsUpstream = address->toString();
    }
    m_log.write("dns upstream " + address->toString());
    return {};
}

std::string TunnelCore::refreshPolicy()
{
    // The policy object is shared with start() and stop(), which set its running flag under this
    // same lock.
    std::lock_guard lock(m_stateMutex);
    return m_policy.refresh();
}

std::string TunnelCore::policyStatusJson() const
{
    std::lock_guard lock(m_stateMutex);
    return m_policy.statusJson();
}

std::string TunnelCore::setPolicyCategoryEnabled(std::string_view code, bool enabled)
{
    std::lock_guard lock(m_stateMutex);
    std::string error = m_policy.setCategoryEnabled(code, enabled);
    if (!error.empty())
        m_log.write("policy category " + std::string(code) + (enabled ? " on" : " off") + " refused: " + error);
    return error;
}

std::string TunnelCore::clearPolicyCategoryOverride(std::string_view code)
{
    std::lock_guard lock(m_stateMutex);
    std::string error = m_policy.clearCategoryOverride(code);
    if (!error.empty())
        m_log.write("policy category " + std::string(code) + " override not cleared: " + error);
    return error;
}

std::string TunnelCore::setUserPolicyOverlay(bool policyDisabled, std::string_view overlayJson)
{
    std::lock_guard lock(m_stateMutex);
    return m_policy.setUserOverlay(policyDisabled, overlayJson);
}

std::string TunnelCore::installAutostart()
{
    // A separate lock keeps install and uninstall from overlapping without holding up tunnel calls
    // or state queries.
    std::lock_guard lock(m_autostartMutex);
    std::string error = AutostartRegistration().install();
    m_log.write(error.empty() ? std::string("autostart installed") : "autostart install failed: " + error);
    return error;
}

std::string TunnelCore::uninstallAutostart()
{
    std::lock_guard lock(m_autostartMutex);
    std::string error = AutostartRegistration().uninstall();
    m_log.write(error.empty() ? std::string("autostart removed") : "autostart removal failed: " + error);
    return error;
}

bool TunnelCore::isAutostartInstalled() const
{
    return AutostartRegistration().isInstalled();
}

std::string TunnelCore::recoverNetworking()
{
    // The development tunnel changes no routes or DNS settings, so there is
    // nothing left behind to restore.
    m_log.write("recover networking: nothing to restore");
    return {};
}

std::string TunnelCore::testConnection(std::string_view server)
{
    std::string result = ConnectionProbe(kConnectionTestTimeout).measure(server);
    // A failed probe shows up as a key inside the returned text, so the text is searched for it.
    // The quotes belong to the search: the bare word error doesn't match. Other results go
    // unlogged.
    if (result.find("\"error\"") != std::string::npos)
        m_log.write("connection test: " + result);
    return result;
}

void TunnelCore::logError(std::string_view what)
{
    m_log.write(what);
}
