// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestError.h"

// A wait on the network that ran out of time. Kept apart from other failures
// because some waits (the upload acknowledgement) may time out harmlessly.
class SpeedTestTimeout : public SpeedTestError {
public:
    using SpeedTestError::SpeedTestError;
};
