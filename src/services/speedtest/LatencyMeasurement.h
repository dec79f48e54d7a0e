// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

// The outcome of the latency phase, in milliseconds.
struct LatencyMeasurement {
    double latencyMs = 0.0;
    double jitterMs = 0.0;

    // Latency is the mean round trip; jitter the population standard
    // deviation of the absolute differences between consecutive round trips.
    static LatencyMeasurement fromRoundTrips(const QList<double> &roundTripsMs);
};
