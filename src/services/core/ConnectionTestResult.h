// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Outcome of a connection test: latency in ms, -1 when it failed.
struct ConnectionTestResult {
    int latencyMs = -1;
    std::optional<QString> error;

    bool ok() const { return !error || error->isEmpty(); }
    bool operator==(const ConnectionTestResult &) const = default;
};
