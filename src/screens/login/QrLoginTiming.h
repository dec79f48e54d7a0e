// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// The two periodic timers of a QR sign-in attempt; tests shorten them.
struct QrLoginTiming {
    // How often the server is asked whether another device approved.
    std::chrono::milliseconds poll{3000};
    // How often the remaining time is recomputed.
    std::chrono::milliseconds countdown{1000};
};
