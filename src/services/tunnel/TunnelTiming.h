// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// Limits and periods of the tunnel holder; tests shorten them.
struct TunnelTiming {
    std::chrono::milliseconds connectLimit{std::chrono::seconds(20)};
    std::chrono::milliseconds statsPeriod{std::chrono::seconds(1)};
    // While nothing shows the counters the samples are only watched for a
    // tunnel that went down.
    std::chrono::milliseconds unwatchedStatsPeriod{std::chrono::seconds(5)};
    std::chrono::milliseconds connectivityPeriod{std::chrono::seconds(5)};
    std::chrono::milliseconds firstPingDelay{std::chrono::seconds(3)};
    std::chrono::milliseconds pingLimit{std::chrono::seconds(15)};
};
