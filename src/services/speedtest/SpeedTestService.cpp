// SPDX-License-Identifier: MIT
#include "SpeedTestService.h"

#include "services/core/HalvexBridge.h"
#include "services/speedtest/SpeedTestMeasurement.h"
#include "services/speedtest/SpeedTestProgressStream.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace {

// Runs a speed test as a coroutine nobody waits for and turns its outcome into one result. The
// service's run() creates the progress stream and starts performRun, which awaits measureAll and
// then reports the result, announces the final phase, stores a success and closes the stream. The
// coroutines hold the stream through a QPointer, so deleting it silences the progress without
// stopping the measurement.
struct RunRequest {
    QString listen;
    QString serverLabel;
    QString serverAddress;
    SpeedTestService::ResultCallback onResult;
};

void publish(const QPointer<SpeedTestProgressStream> &stream, SpeedTestPhase phase, double mbps = 0.0,
             double fraction = 0.0)
{
    if (stream)
        stream->publish(SpeedTestProgress{phase, mbps, fraction});
}

// The callback keeps its own QPointer, so a window reported after the stream is gone is dropped.
SpeedTestMeasurement::WindowCallback forwardWindows(QPointer<SpeedTestProgressStream> stream, SpeedTestPhase phase)
{
    return [stream, phase](double mbps, double fraction) { publish(stream, phase, mbps, fraction); };
}

// The three phases one after the other; the first failure ends the run.
QCoro::Task<SpeedTestSample> measureAll(SpeedTestMeasurement &measurement, QString listen,
                                        QPointer<SpeedTestProgressStream> stream)
{
    SpeedTestSample sample;
    publish(stream, SpeedTestPhase::Latency);
    // A failure is thrown out of the co_await, here and in the later phases, so the remaining
    // phases are skipped and the partly filled sample is lost.
    const LatencyMeasurement latency = co_await measurement.runPing(listen);
    sample.latencyMs = latency.latencyMs;
    sample.jitterMs = latency.jitterMs;

    publish(stream, SpeedTestPhase::Download);
    SpeedTestMeasurement::WindowCallback onDownloadWindow = forwardWindows(stream, SpeedTestPhase::Download);
    const RateMeasurement download = co_await measurement.runDownload(listen, std::move(onDownloadWindow));
    sample.downloadMbps = download.averageMbps;
    sample.downloadPeakMbps = download.peakMbps;

    publish(stream, SpeedTestPhase::Upload);
    SpeedTestMeasurement::WindowCallback onUploadWindow = forwardWindows(stream, SpeedTestPhase::Upload);
    const RateMeasurement upload = co_await measurement.runUpload(listen, std::move(onUploadWindow));
    sample.uploadMbps = upload.averageMbps;
    sample.uploadPeakMbps = upload.peakMbps;
    co_return sample;
}

// One whole run. Everything it uses is its own (taken by value), so it may
// outlive the service that started it.
QCoro::Task<void> performRun(SpeedTestMeasurement measurement, SpeedTestHistory history, RunRequest request,
                             QPointer<SpeedTestProgressStream> stream)
{
    // Stays empty after a failure; it then decides the sample, the final phase and whether
    // anything is stored.
    std::optional<SpeedTestSample> measured;
    QString failure;
    try {
        measured = co_await measureAll(measurement, request.listen, stream);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unexpected failure");
    }

    SpeedTestResult result;
    // Read after the measurement, so it marks the end of the run, not its start.
    result.timestamp = measurement.parameters().wallClock();
    result.serverLabel = request.serverLabel;
    result.serverAddress = request.serverAddress;
    // A run that fails during upload therefore reports 0 for latency and download as well.
    result.sample = measured ? *measured : SpeedTestSample::failure(failure);
    // Called before the history is written, so a callback that loads the history does not find
    // this result yet.
    if (request.onResult)
        request.onResult(result);
    publish(stream, measured ? SpeedTestPhase::Done : SpeedTestPhase::Error);
    if (measured)
        history.persist(result);
    // Has to follow the final phase, because the stream drops whatever is published after close().
    if (stream)
        stream->close();
}

} // namespace

SpeedTestService::SpeedTestService(HalvexBridge *bridge, PreferencesStore &preferences, SpeedTestParameters parameters,
                                   QObject *parent)
    : QObject(parent), m_bridge(bridge), m_history(preferences), m_parameters(std::move(parameters))
{
}

QString SpeedTestService::resolveSocksListen() const
{
    if (!m_bridge)
        return {};
    try {
        return m_bridge->getListenAddr();
    } catch (const std::exception &) {
        // An exception gives the same empty string as a missing bridge; passed on to run(), it
        // selects the direct connection.
        return {};
    }
}

SpeedTestProgressStream *SpeedTestService::run(const QString &listen, const QString &serverLabel,
                                               const QString &serverAddress, ResultCallback onResult)
{
    auto *stream = new SpeedTestProgressStream(this);
    RunRequest request{listen, serverLabel, serverAddress, std::move(onResult)};
    // Not awaited: the run finishes on its own and cleans up after itself.
    QCoro::Task<void> running =
        performRun(SpeedTestMeasurement(m_parameters), m_history, std::move(request), QPointer(stream));
    // A QCoro task starts at once and goes on when its handle is dropped. The first event is thus
    // published before the caller has the stream, and only its queued delivery lets the caller
    // connect in time.
    Q_UNUSED(running);
    return stream;
}

QList<SpeedTestResult> SpeedTestService::loadHistory() const
{
    return m_history.load();
}

void SpeedTestService::clearHistory()
{
    m_history.clear();
}
