// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One server as the locations view lists it, with its city and the ping of
// the view's last pass.
struct LocationServerEntry {
    QString id;
    QString city;
    QString host;
    QString hostname;
    int score = 0;
    QString jurisdiction;
    // Milliseconds, -1 failed, -2 not measured.
    int ping = -2;

    bool operator==(const LocationServerEntry &) const = default;
};
