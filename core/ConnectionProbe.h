// SPDX-License-Identifier: MIT
// Latency test of a server: how long a TCP connection to it takes to open.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class ConnectionProbe {
public:
    explicit ConnectionProbe(std::chrono::milliseconds timeout) : m_timeout(timeout) { }

    // {"latency_ms":N} on success, {"latency_ms":-1,"error":"..."} otherwise.
    std::string measure(std::string_view server) const;

private:
    std::chrono::milliseconds m_timeout;
};
