// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

// The announcement holder's poll interval and request limit; tests shorten
// them.
struct AnnouncementTiming {
    std::chrono::milliseconds poll{std::chrono::seconds(60)};
    std::chrono::milliseconds requestLimit{std::chrono::seconds(15)};
};
