// SPDX-License-Identifier: MIT
#include "LatencyMeasurement.h"

#include <cmath>
#include <numeric>

namespace {

// Reduces round trips to a mean and a jitter. Both use this helper, which divides by the size and
// so needs a list that is not empty; the size checks below see to that.
double mean(const QList<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace

LatencyMeasurement LatencyMeasurement::fromRoundTrips(const QList<double> &roundTripsMs)
{
    LatencyMeasurement result;
    if (roundTripsMs.isEmpty())
        return result;
    result.latencyMs = mean(roundTripsMs);
    if (roundTripsMs.size() < 2)
        return result;

    // Round trips 10, 14, 12 give differences 4 and 2 with mean 3, so the jitter is sqrt((1 + 1) /
    // 2) = 1.
    QList<double> differences;
    for (qsizetype i = 1; i < roundTripsMs.size(); ++i)
        differences.append(std::abs(roundTripsMs[i] - roundTripsMs[i - 1]));
    const double average = mean(differences);
    double squares = 0.0;
    for (double difference : differences)
        squares += (difference - average) * (difference - average);
    result.jitterMs = std::sqrt(squares / double(differences.size()));
    return result;
}
