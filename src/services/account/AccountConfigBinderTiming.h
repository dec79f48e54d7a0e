// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// Intervals of AccountConfigBinder; tests shorten them.
struct AccountConfigBinderTiming
{
    // The periodic configuration refresh while the main screen exists.
    std::chrono::milliseconds refreshPeriod{std::chrono::minutes(5)};
};
