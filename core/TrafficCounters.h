// SPDX-License-Identifier: MIT
// Counters of the development tunnel, written by its loop thread and read
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>

struct TrafficCounters {
    std::atomic<std::uint64_t> bytesUp{0};
    std::atomic<std::uint64_t> bytesDown{0};
    std::atomic<std::int64_t> activeStreams{0};
    std::atomic<std::uint64_t> connectionCount{0};
};
