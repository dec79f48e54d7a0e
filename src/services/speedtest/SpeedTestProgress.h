// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestPhase.h"

#include <QMetaType>

// One progress event of a run: a phase change (rate and fraction 0) or the
// rate of the last sampling window with how far the phase has come (0..1).
struct SpeedTestProgress {
    SpeedTestPhase phase = SpeedTestPhase::Idle;
    double mbps = 0.0;
    double fraction = 0.0;

    bool operator==(const SpeedTestProgress &) const = default;
};

Q_DECLARE_METATYPE(SpeedTestProgress)
