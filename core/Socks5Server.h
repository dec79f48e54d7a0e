// SPDX-License-Identifier: MIT
// The development tunnel: a SOCKS5 listener whose connections are forwarded
// straight to their destinations (or answered by the built-in measurement
// service), all driven by one poll() loop on a thread of its own.
#pragma once

#include "AsyncResolver.h"
#include "HostPort.h"
#include "NetCompat.h"
#include "TrafficCounters.h"
#include "WakeSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ProxySession;

class Socks5Server {
public:
    Socks5Server();
    ~Socks5Server();
    Socks5Server(const Socks5Server &) = delete;
    Socks5Server &operator=(const Socks5Server &) = delete;

    // Binds the listener and starts the loop; an empty text on success, else
    // the error (for example the address is already in use).
    std::string start(const HostPort &listen);
    // Closes every connection and the listener and joins the threads.
    void stop();

    // The listen address as configured, with the port actually bound.
    std::string listenAddress() const { return m_listenAddress; }
    const TrafficCounters &counters() const { return m_counters; }

private:
    using Clock = std::chrono::steady_clock;

    std::string bindListener(const HostPort &listen);
    void run();
    int waitTimeoutMs(Clock::time_point now) const;
    void acceptClients(Clock::time_point now);
    void deliverResolverAnswers(Clock::time_point now);

    net::SocketHandle m_listener = net::kInvalidSocket;
    std::string m_listenAddress;
    WakeSignal m_wake;
    AsyncResolver m_resolver;
    TrafficCounters m_counters;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;

    // Loop thread only.
    std::vector<std::unique_ptr<ProxySession>> m_sessions;
    std::uint64_t m_nextTicket = 1;
    Clock::time_point m_acceptPausedUntil{};
};
