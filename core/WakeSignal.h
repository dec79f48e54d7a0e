// SPDX-License-Identifier: MIT
// Wakes a thread that sleeps in poll(): a connected socket pair whose read end
// joins the poll set.
#pragma once

#include "NetCompat.h"

#include <string>

class WakeSignal {
public:
    WakeSignal() = default;
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    // Returns an empty text on success, else the error.
    std::string open();
    void notify();
    void drain();
    net::SocketHandle handle() const { return m_readEnd; }

private:
    net::SocketHandle m_readEnd = net::kInvalidSocket;
    net::SocketHandle m_writeEnd = net::kInvalidSocket;
};
