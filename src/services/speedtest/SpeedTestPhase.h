// SPDX-License-Identifier: MIT
#pragma once

// Where a speed test run is, in the order the run goes through them.
enum class SpeedTestPhase { Idle, Latency, Download, Upload, Done, Error };
