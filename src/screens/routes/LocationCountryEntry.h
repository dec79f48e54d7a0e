// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One country as the locations view lists it.
struct LocationCountryEntry {
    QString code;
    int nodeCount = 0;
    int bestScore = 0;
    int serverCount = 0;
    // The fastest successful ping among its servers; -2 when none has one.
    int bestPing = -2;

    bool operator==(const LocationCountryEntry &) const = default;
};
