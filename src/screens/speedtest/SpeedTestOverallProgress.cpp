// SPDX-License-Identifier: MIT
#include "SpeedTestOverallProgress.h"

#include <QtGlobal>

namespace {

double phasePart(SpeedTestPhase phase, double fraction)
{
    switch (phase) {
    case SpeedTestPhase::Latency:
        return fraction * 0.2;
    case SpeedTestPhase::Download:
        return 0.2 + fraction * 0.4;
    case SpeedTestPhase::Upload:
        return 0.6 + fraction * 0.4;
    case SpeedTestPhase::Done:
        return 1.0;
    case SpeedTestPhase::Idle:
    case SpeedTestPhase::Error:
        break;
    }
    return 0.0;
}

} // namespace

double speedTestOverallProgress(bool running, SpeedTestPhase phase, double phaseFraction, int serverIndex,
                                int serverCount)
{
    if (!running)
        return phase == SpeedTestPhase::Done ? 1.0 : 0.0;
    const double part = phasePart(phase, phaseFraction);
    if (serverCount <= 1)
        return part;
    // The server under test is not counted as finished, and index 0 clamps to 0. Server 3 of 4,
    // halfway through download: (2 + 0.4) / 4 = 0.6.
    const int finishedServers = qBound(0, serverIndex - 1, serverCount);
    return (finishedServers + part) / serverCount;
}
