// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// Limits of one ping pass over the location catalogue.
struct LocationPingerTiming {
    // One connection test is given up (and counts -1) after this long.
    std::chrono::milliseconds testLimit{std::chrono::seconds(6)};
    // Tests that run at the same time.
    int workers = 6;
};
