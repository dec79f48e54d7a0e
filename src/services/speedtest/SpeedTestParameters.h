// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QHostAddress>

#include <chrono>
#include <functional>

// Everything a run depends on besides its arguments: the measurement
// service's address, the time-outs, the phase lengths and the clocks. The
// defaults are the product's; tests shorten the phases and inject clocks.
struct SpeedTestParameters {
    // A monotonic time in microseconds; rates and round trips are computed
    // from its readings only.
    using Clock = std::function<std::chrono::microseconds()>;
    using WallClock = std::function<QDateTime()>;

    static std::chrono::microseconds steadyNow()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    Clock clock = &SpeedTestParameters::steadyNow;
    WallClock wallClock = &QDateTime::currentDateTime; // the result's timestamp

    // The in-tunnel measurement service.
    QHostAddress measurementAddress = QHostAddress(QStringLiteral("198.18.0.1"));
    quint16 downloadPort = 1;
    quint16 uploadPort = 2;
    quint16 latencyPort = 3;

    // Connecting.
    std::chrono::milliseconds proxyConnectTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds directConnectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds greetingReplyTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds connectReplyTimeout = std::chrono::seconds(10);

    // Latency.
    std::chrono::milliseconds latencyReplyTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds latencyPause = std::chrono::milliseconds(80);

    // Download and upload. The phase lengths are also announced to the
    // service in the mode header (whole seconds, rounded up).
    std::chrono::milliseconds sampleWindow = std::chrono::milliseconds(250);
    std::chrono::milliseconds downloadLength = std::chrono::seconds(8);
    std::chrono::milliseconds downloadDeadline = std::chrono::seconds(12);
    std::chrono::milliseconds downloadWaitLimit = std::chrono::seconds(14);
    std::chrono::milliseconds uploadLength = std::chrono::seconds(8);
    std::chrono::milliseconds uploadAckTimeout = std::chrono::seconds(3);
};
