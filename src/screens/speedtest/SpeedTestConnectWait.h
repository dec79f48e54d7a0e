// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// How long a run over all servers waits for the tunnel to come up on each
// configuration it switches to, and how often it looks; tests shorten both.
struct SpeedTestConnectWait {
    std::chrono::milliseconds pollInterval{250};
    std::chrono::milliseconds limit{std::chrono::seconds(20)};
};
