// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// The policy holder's poll intervals; tests shorten them.
struct PolicyTiming {
    // Polling started when the holder is created.
    std::chrono::milliseconds initialPoll{std::chrono::seconds(10)};
    // startPolling() without an interval (the routing rules screen).
    std::chrono::milliseconds screenPoll{std::chrono::seconds(5)};
};
