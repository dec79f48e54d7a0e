// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/ChunkReader.h"
#include "services/speedtest/LatencyMeasurement.h"
#include "services/speedtest/RateMeasurement.h"
#include "services/speedtest/SpeedTestParameters.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// The three measurement phases against the measurement service, each on a
// connection of its own, either through the core's SOCKS5 listener
// (`listen` is "address:port") or straight to the service (`listen` empty).
// Every phase closes its connection when it ends, whatever the outcome, and
// failures are thrown as SpeedTestError.
class SpeedTestMeasurement {
public:
    // The rate of one sampling window and how far the phase has come (0..1).
    using WindowCallback = std::function<void(double windowMbps, double fraction)>;

    static constexpr int latencyRounds = 13; // the first is a warm-up
    static constexpr int latencyHeaderSeconds = 3;
    static constexpr qint64 uploadBlockSize = 64 * 1024;
    static constexpr int uploadBlocksPerDrain = 8;

    explicit SpeedTestMeasurement(SpeedTestParameters parameters = {});

    // The first four bytes of every measurement connection: 1, the phase
    // length in seconds limited to 1..30, 0, 0.
    static QByteArray modeHeader(int seconds);

    QCoro::Task<LatencyMeasurement> runPing(QString listen);
    QCoro::Task<RateMeasurement> runDownload(QString listen, WindowCallback onWindow);
    QCoro::Task<RateMeasurement> runUpload(QString listen, WindowCallback onWindow);

    // A connected measurement connection to `port` of the service.
    QCoro::Task<std::unique_ptr<ChunkReader>> openTunnelSocket(QString listen, quint16 port);

    const SpeedTestParameters &parameters() const { return m_parameters; }

private:
    QCoro::Task<std::unique_ptr<ChunkReader>> openViaSocks5(QString listen, quint16 port);
    QCoro::Task<std::unique_ptr<ChunkReader>> openDirect(quint16 port);
    QByteArray connectRequest(quint16 port) const;
    std::chrono::microseconds now() const { return m_parameters.clock(); }

    SpeedTestParameters m_parameters;
};
