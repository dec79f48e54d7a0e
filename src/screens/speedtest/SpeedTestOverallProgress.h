// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestPhase.h"

// How far a run has come, 0..1, for the screen's progress bar. Within one
// server latency takes the first fifth, download and upload two fifths
// each; over several servers the finished ones count whole. `serverIndex`
// is 1-based (the server under test). Not running: 1 after a finished run,
// else 0.
double speedTestOverallProgress(bool running, SpeedTestPhase phase, double phaseFraction, int serverIndex,
                                int serverCount);
