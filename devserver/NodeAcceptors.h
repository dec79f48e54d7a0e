// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Plain TCP listeners on loopback that stand in for the tunnel nodes, so the
// client's latency pings and connection tests reach something real. Accepted
// connections are read and discarded until the peer closes them or they have
// been idle for a while.
class NodeAcceptors {
public:
    NodeAcceptors() = default;
    ~NodeAcceptors();
    NodeAcceptors(const NodeAcceptors &) = delete;
    NodeAcceptors &operator=(const NodeAcceptors &) = delete;

    // Opens `count` listeners. With a non-zero `firstPort` it tries the ports
    // from there upwards (stable addresses across restarts) and falls back to
    // a free port for any that is taken.
    bool start(int count, int firstPort);
    std::vector<int> ports() const { return m_ports; }
    void stop();

private:
    static int listenOn(int port);
    void run();

    std::vector<int> m_listeners;
    std::vector<int> m_ports;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
};
