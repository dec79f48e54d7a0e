// SPDX-License-Identifier: MIT
#include "SpeedTestController.h"

#include "SpeedTestOverallProgress.h"
#include "SpeedTestTimestampText.h"
#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/speedtest/SpeedTestProgress.h"
#include "services/speedtest/SpeedTestProgressStream.h"
#include "services/speedtest/SpeedTestService.h"
#include "services/tunnel/TunnelProvider.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// Runs speed tests on the active configuration or on all of them in turn, and keeps the progress,
// results and history the screen shows. runTest fills a queue, testNextServer takes one entry and
// switches the tunnel if needed, and measure starts a stream whose destruction leads back to
// testNextServer until the queue is empty. Raising m_run outdates the callbacks of an earlier run,
// while m_measuring makes a new run wait for a measurement that is still going. Tests and history
// need componentComplete to have found the application object first.
bool isConnected(const QPointer<TunnelProvider> &tunnel)
{
    return tunnel && tunnel->state() == TunnelState::Connected;
}

// Looks at the tunnel every poll interval until it is connected or the
// limit has passed.
QCoro::Task<bool> waitForConnect(QPointer<TunnelProvider> tunnel, SpeedTestConnectWait wait)
{
    // With 250 ms and a limit of 20 s this is 80 rounds. The inner max prevents a division by
    // zero, the outer one ensures at least one round. Time is counted in sleeps, not read from a
    // clock.
    const auto rounds = std::max<qint64>(1, wait.limit / std::max(wait.pollInterval, std::chrono::milliseconds(1)));
    for (qint64 round = 0; round < rounds; ++round) {
        if (isConnected(tunnel))
            co_return true;
        co_await QCoro::sleepFor(wait.pollInterval);
    }
    // Each round looks before it sleeps, so a connect during the last sleep is noticed only here.
    co_return isConnected(tunnel);
}

// Moves the tunnel to the configuration at `index` and waits for it to be
// up. Failures of the tunnel calls show in its state, so they only end the
// switch here.
QCoro::Task<bool> switchTunnelTo(QPointer<TunnelProvider> tunnel, int index, SpeedTestConnectWait wait)
{
    try {
        if (!tunnel)
            co_return false;
        co_await tunnel->disconnectTunnel();
        // The tunnel can be destroyed while the disconnect is awaited, so the pointer is tested
        // again before use.
        if (!tunnel)
            co_return false;
        // The choice is made between disconnect and connect, so that the tunnel starts with the
        // new configuration.
        tunnel->selectConfig(index);
        co_await tunnel->connectTunnel();
    } catch (const std::exception &) {
        co_return false;
    }
    co_return co_await waitForConnect(tunnel, wait);
}

QString phaseText(SpeedTestPhase phase)
{
    switch (phase) {
    case SpeedTestPhase::Idle:
        return QStringLiteral("idle");
    case SpeedTestPhase::Latency:
        return QStringLiteral("latency");
    case SpeedTestPhase::Download:
        return QStringLiteral("download");
    case SpeedTestPhase::Upload:
        return QStringLiteral("upload");
    case SpeedTestPhase::Done:
        return QStringLiteral("done");
    case SpeedTestPhase::Error:
        return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

} // namespace

SpeedTestController::SpeedTestController(QObject *parent)
    : QObject(parent), m_runResultModel(new SpeedTestResultModel(this)),
      m_leaderboardModel(new SpeedTestResultModel(this)), m_historyModel(new SpeedTestResultModel(this))
{
    // Every change of the run's results or of the history is announced by
    // one of these.
    connect(this, &SpeedTestController::changed, this, &SpeedTestController::updateRunModels);
    connect(this, &SpeedTestController::historyChanged, this, [this] { m_historyModel->replaceRows(m_history); });
}

void SpeedTestController::componentComplete()
{
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    if (!root)
        return;
    m_tunnel = &root->tunnel();
    m_account = &root->account();
    m_service = root->createSpeedTestService(this);
    m_connectWait = root->speedTestConnectWait();
    loadHistory();
}

QString SpeedTestController::phaseName() const
{
    return phaseText(m_phase);
}

double SpeedTestController::globalProgress() const
{
    return speedTestOverallProgress(m_running, m_phase, m_phaseFraction, m_serverIndex, m_serverCount);
}

bool SpeedTestController::tunnelConnected() const
{
    return isConnected(m_tunnel);
}

void SpeedTestController::runTest(bool all)
{
    if (m_running || !m_service || !m_tunnel)
        return;
    if (!tunnelConnected()) {
        emit notice(QStringLiteral("speedTestNotConnected"));
        return;
    }
    // Resolved while the tunnel is known to be connected; measure falls back on it when a later
    // lookup comes back empty.
    const QString fallback = m_service->resolveSocksListen();
    QList<TunnelConfig> servers;
    if (all) {
        servers = m_tunnel->configs();
    } else if (const std::optional<TunnelConfig> selected = m_tunnel->activeConfig()) {
        servers.append(*selected);
    }
    if (servers.isEmpty()) {
        emit notice(QStringLiteral("speedTestNoServer"));
        return;
    }

    const quint64 run = ++m_run;
    // stopTest raises m_run but leaves this number alone, so a result that arrives after a stop
    // still joins the list. Only the next run, which clears the list, shuts it out.
    m_resultsRun = run;
    m_allServers = all;
    m_pending = servers;
    m_listenFallback = fallback;
    m_anyMeasurementSucceeded = false;
    m_anyMeasurementFailed = false;
    m_running = true;
    m_runResults.clear();
    m_phase = SpeedTestPhase::Idle;
    m_currentMbps = 0.0;
    m_phaseFraction = 0.0;
    m_serverIndex = 0;
    m_serverCount = int(servers.size());
    emit changed();
    // A stopped run's measurement still uses the tunnel. The new run already shows as running, and
    // onMeasurementEnded starts its first server later.
    if (m_measuring) {
        m_waitingForPrevious = true;
        return;
    }
    testNextServer(run);
}

void SpeedTestController::testNextServer(quint64 run)
{
    // A call that belongs to a stopped or replaced run must not take entries from the current
    // queue.
    if (run != m_run)
        return;
    if (m_pending.isEmpty() || !m_tunnel) {
        finishRun();
        return;
    }
    const TunnelConfig config = m_pending.takeFirst();
    // Counts from 1: with three servers it reads 1, 2 and 3 as they are taken up.
    ++m_serverIndex;
    emit changed();

    // The position is looked up at this moment, since the tunnel's list can have changed after the
    // queue was filled.
    const int index = int(m_tunnel->configs().indexOf(config));
    // A single run always tests the active configuration, and in a full run the one already active
    // needs no switch.
    if (!m_allServers || index < 0 || index == m_tunnel->activeIndex()) {
        measure(config, run);
        return;
    }
    QCoro::connect(switchTunnelTo(m_tunnel, index, m_connectWait), this, [this, config, run](bool connected) {
        // The run can be stopped or replaced during the switch; measuring then would disturb
        // whichever run is current.
        if (run != m_run)
            return;
        // A configuration that does not come up is skipped without a result.
        if (connected)
            measure(config, run);
        else
            testNextServer(run);
    });
}

void SpeedTestController::measure(const TunnelConfig &config, quint64 run)
{
    const QString listen = m_service->resolveSocksListen();
    // Servers on one host (or without a location yet) differ by their port.
    m_currentLabel = m_account ? m_account->serverLabel(config.server) : config.server;
    emit changed();

    const QPointer<SpeedTestController> self(this);
    const quint64 resultsRun = m_resultsRun;
    auto deliver = [self, resultsRun](const SpeedTestResult &result) {
        if (!self || self->m_resultsRun != resultsRun)
            return;
        self->m_runResults.append(result);
        emit self->changed();
    };
    SpeedTestProgressStream *stream =
        m_service->run(listen.isEmpty() ? m_listenFallback : listen, m_currentLabel, config.server, std::move(deliver));
    m_measuring = true;
    connect(stream, &SpeedTestProgressStream::progress, this, [this, run](const SpeedTestProgress &event) {
        if (run == m_run)
            onProgress(event);
    });
    // The stream goes once the run has stored its result, whether or not
    // the screen still listens: the history is read again then.
    connect(stream, &QObject::destroyed, this, [this, run] {
        m_measuring = false;
        onMeasurementEnded(run, m_phase == SpeedTestPhase::Error);
    });
}

void SpeedTestController::onProgress(const SpeedTestProgress &event)
{
    m_phase = event.phase;
    m_currentMbps = event.mbps;
    m_phaseFraction = event.fraction;
    emit changed();
}

void SpeedTestController::onMeasurementEnded(quint64 run, bool failed)
{
    // Comes before the run check because a stopped run's measurement can have added to the history
    // too.
    loadHistory();
    if (run != m_run) {
        // A stopped run's measurement has ended: a run started meanwhile
        // can have the tunnel now.
        if (m_waitingForPrevious) {
            m_waitingForPrevious = false;
            // The waiting run's number is passed, not that of the run that ended, which
            // testNextServer would turn away.
            testNextServer(m_run);
        }
        return;
    }
    (failed ? m_anyMeasurementFailed : m_anyMeasurementSucceeded) = true;
    testNextServer(run);
}

void SpeedTestController::finishRun()
{
    m_running = false;
    // "Done" when any server gave a result (the failures are in their rows);
    // a run where every measurement failed shows the failure.
    m_phase = m_anyMeasurementFailed && !m_anyMeasurementSucceeded ? SpeedTestPhase::Error : SpeedTestPhase::Done;
    m_currentMbps = 0.0;
    m_phaseFraction = 0.0;
    emit changed();
    // The last measurement has already asked for a reload in the same turn; the read counter drops
    // the earlier request, so the history is read once.
    loadHistory();
}

// Stops by outdating the run, not by ending its stream. m_measuring therefore stays set until the
// stream is destroyed, and the results gathered so far stay visible.
void SpeedTestController::stopTest()
{
    if (!m_running)
        return;
    ++m_run;
    m_pending.clear();
    m_waitingForPrevious = false;
    m_running = false;
    m_phase = SpeedTestPhase::Idle;
    m_serverIndex = 0;
    m_serverCount = 0;
    emit changed();
}

void SpeedTestController::loadHistory()
{
    if (!m_service)
        return;
    const quint64 read = ++m_historyRead;
    // Read on the next turn so that a screen opening paints at once.
    QTimer::singleShot(0, this, [this, read] {
        // Requests made before the timer fires collapse into the last: after two calls the first
        // timer holds 1 while the counter is 2, so only the second reads.
        if (read != m_historyRead)
            return;
        m_history = m_service->loadHistory();
        m_historyLoading = false;
        emit historyChanged();
    });
}

void SpeedTestController::clearHistory()
{
    if (!m_service)
        return;
    m_service->clearHistory();
    // The emptied list reaches the screen through a new read, which also outdates one still
    // pending from before the clearing.
    loadHistory();
}

double SpeedTestController::lastDownloadMbps() const
{
    return m_runResults.isEmpty() ? 0.0 : m_runResults.constLast().sample.downloadMbps;
}

void SpeedTestController::updateRunModels()
{
    m_runResultModel->replaceRows(m_runResults);
    QList<SpeedTestResult> ranked = m_runResults;
    std::stable_sort(ranked.begin(), ranked.end(), [](const SpeedTestResult &a, const SpeedTestResult &b) {
        return a.sample.downloadMbps > b.sample.downloadMbps;
    });
    m_leaderboardModel->replaceRows(ranked);
}
