// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// Intervals of AccountConfigBinder; tests shorten them.
struct AccountConfigBinderTiming {
    // The periodic configuration refresh while the main screen exists.
    std::chrono::milliseconds refreshPeriod{std::chrono::minutes(5)};
    // While the account has no configuration, a failed fetch of it holds
    // back the next one for this long, doubling up to the last value.
    std::chrono::milliseconds firstMissingRetry{std::chrono::seconds(1)};
    std::chrono::milliseconds lastMissingRetry{std::chrono::minutes(1)};
};
