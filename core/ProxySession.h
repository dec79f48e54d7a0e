// SPDX-License-Identifier: MIT
// One client of the SOCKS5 listener, from its greeting to its last byte: the
// handshake, the connect to the destination (or the built-in measurement
// service), then the relay in both directions. Non-blocking throughout; driven
// by the listener's loop thread through poll().
#pragma once

#include "AsyncResolver.h"
#include "MeasurementSession.h"
#include "NetCompat.h"
#include "SocksProtocol.h"
#include "TrafficCounters.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ProxySession {
public:
    using Clock = std::chrono::steady_clock;

    ProxySession(net::SocketHandle client, std::uint64_t ticket, TrafficCounters &counters, AsyncResolver &resolver,
                 Clock::time_point now);
    ~ProxySession();
    ProxySession(const ProxySession &) = delete;
    ProxySession &operator=(const ProxySession &) = delete;

    std::uint64_t ticket() const { return m_ticket; }

    // Appends the poll entries this session needs for the next wait.
    void addPollEntries(std::vector<net::PollEntry> &entries);
    // Acts on what the wait reported for those entries, and on expired timers.
    void handleEvents(const std::vector<net::PollEntry> &entries, Clock::time_point now);
    void handleResolved(const std::vector<AsyncResolver::Address> &addresses, Clock::time_point now);

    std::optional<Clock::time_point> deadline() const;
    bool finished() const { return m_state == State::Finished; }

private:
    enum class State { Greeting, Request, Resolving, Connecting, Relaying, Measuring, Closing, Finished };

    // One direction of the relay: bytes read from one socket, not yet written
    // to the other. Refilled only once empty, so each wake-up moves a large
    // block with one recv() and as few send() calls as the peer allows.
    struct RelayBuffer {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool sourceEnded = false;
        bool sinkShut = false;

        void allocate(std::size_t size);
        bool hasPending() const { return begin < end; }
    };

    enum class PumpResult { Ok, Failed };

    void readHandshake(Clock::time_point now);
    void advanceHandshake(Clock::time_point now);
    void dispatch(const socks::Request &request, Clock::time_point now);
    void startMeasurement(MeasurementSession::Kind kind, std::uint16_t port, Clock::time_point now);
    void connectNextCandidate(Clock::time_point now);
    void checkConnect(Clock::time_point now);
    void startRelay();
    void relay();
    void measure(Clock::time_point now);
    void lingerBeforeClose();
    void refuse(socks::Reply reply);
    void fail();

    bool flushReply();
    PumpResult pump(net::SocketHandle source, net::SocketHandle sink, RelayBuffer &buffer,
                    std::atomic<std::uint64_t> &counter);

    net::SocketHandle m_client;
    net::SocketHandle m_upstream = net::kInvalidSocket;
    std::uint64_t m_ticket;
    TrafficCounters &m_counters;
    AsyncResolver &m_resolver;

    State m_state = State::Greeting;
    std::optional<Clock::time_point> m_deadline;
    std::string m_inbound; // handshake bytes not yet parsed
    std::string m_reply;   // handshake answer, sent before anything else
    RelayBuffer m_up;      // client to destination
    RelayBuffer m_down;    // destination to client
    std::unique_ptr<MeasurementSession> m_measurement;
    std::vector<AsyncResolver::Address> m_candidates;
    std::size_t m_nextCandidate = 0;
    int m_lastConnectError = 0;
    bool m_replyShut = false;

    std::size_t m_clientEntry = SIZE_MAX;
    std::size_t m_upstreamEntry = SIZE_MAX;
};
