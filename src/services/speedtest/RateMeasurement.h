// SPDX-License-Identifier: MIT
#pragma once

// The outcome of a download or upload phase, in megabits per second.
struct RateMeasurement {
    double averageMbps = 0.0;
    double peakMbps = 0.0;
};
