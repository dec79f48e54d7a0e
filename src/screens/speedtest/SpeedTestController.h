// SPDX-License-Identifier: MIT
#pragma once

#include "screens/speedtest/SpeedTestConnectWait.h"
#include "screens/speedtest/SpeedTestResultModel.h"
#include "services/speedtest/SpeedTestPhase.h"
#include "services/speedtest/SpeedTestResult.h"
#include "services/tunnel/TunnelConfig.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct SpeedTestProgress;
class AccountProvider;
class SpeedTestService;
class TunnelProvider;

// The speed test screen's state and its runs: against the tunnel's current
// server or, one after the other, against every saved configuration
// (switching the tunnel to each). Runs go through the engine on the event
// loop and answer through the properties; nothing here waits.
//
// Created by QML, it finds the tunnel and its own engine through the
// application root when the component is complete. Leaving the screen
// deletes it with its engine object, which drops the progress of a run
// still measuring (the run itself finishes and stores a success).
class SpeedTestController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // "idle", "latency", "download", "upload", "done" or "error".
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(double currentMbps READ currentMbps NOTIFY changed)
    Q_PROPERTY(double phaseFraction READ phaseFraction NOTIFY changed)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY changed)
    Q_PROPERTY(int serverIndex READ serverIndex NOTIFY changed)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY changed)
    Q_PROPERTY(double globalProgress READ globalProgress NOTIFY changed)
    // The results of the current or last run in arrival order, and the same
    // ranked by download rate, best first.
    Q_PROPERTY(SpeedTestResultModel *runResults READ runResultModel CONSTANT)
    Q_PROPERTY(SpeedTestResultModel *leaderboard READ leaderboardModel CONSTANT)
    // The download rate of the run's latest result; 0 without one.
    Q_PROPERTY(double lastDownloadMbps READ lastDownloadMbps NOTIFY changed)
    Q_PROPERTY(SpeedTestResultModel *history READ historyModel CONSTANT)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyChanged)

public:
    explicit SpeedTestController(QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    bool running() const { return m_running; }
    SpeedTestPhase phase() const { return m_phase; }
    QString phaseName() const;
    double currentMbps() const { return m_currentMbps; }
    double phaseFraction() const { return m_phaseFraction; }
    QString currentLabel() const { return m_currentLabel; }
    int serverIndex() const { return m_serverIndex; }
    int serverCount() const { return m_serverCount; }
    double globalProgress() const;
    QList<SpeedTestResult> runResults() const { return m_runResults; }
    QList<SpeedTestResult> history() const { return m_history; }
    bool historyLoading() const { return m_historyLoading; }
    SpeedTestResultModel *runResultModel() const { return m_runResultModel; }
    SpeedTestResultModel *leaderboardModel() const { return m_leaderboardModel; }
    SpeedTestResultModel *historyModel() const { return m_historyModel; }
    double lastDownloadMbps() const;

    // Tests the selected configuration, or every saved one with `all`.
    // Ignored while a run is going; without a connected tunnel or a server
    // it only emits notice().
    Q_INVOKABLE void runTest(bool all);
    // Ends the run at once: later servers are not tested. The measurement
    // under way finishes in the engine; its result still arrives here and
    // a success still reaches the history.
    Q_INVOKABLE void stopTest();
    // Reads the stored history again (on the next turn of the event loop).
    Q_INVOKABLE void loadHistory();
    Q_INVOKABLE void clearHistory();

signals:
    void changed();
    void historyChanged();
    // A transient message for the user, as a key of the string table
    // ("speedTestNotConnected", "speedTestNoServer").
    void notice(const QString &textKey);

private:
    bool tunnelConnected() const;
    void testNextServer(quint64 run);
    void measure(const TunnelConfig &config, quint64 run);
    void onProgress(const SpeedTestProgress &event);
    void onMeasurementEnded(quint64 run, bool failed);
    void finishRun();
    void updateRunModels();

    QPointer<TunnelProvider> m_tunnel;
    QPointer<AccountProvider> m_account;
    SpeedTestService *m_service = nullptr;
    SpeedTestConnectWait m_connectWait;

    bool m_running = false;
    SpeedTestPhase m_phase = SpeedTestPhase::Idle;
    double m_currentMbps = 0.0;
    double m_phaseFraction = 0.0;
    QString m_currentLabel;
    int m_serverIndex = 0;
    int m_serverCount = 0;
    QList<SpeedTestResult> m_runResults;
    QList<SpeedTestResult> m_history;
    bool m_historyLoading = true;
    SpeedTestResultModel *m_runResultModel;
    SpeedTestResultModel *m_leaderboardModel;
    SpeedTestResultModel *m_historyModel;

    // The run being driven. Stopping moves the run counter on, so what the
    // stopped run still delivers no longer steers the screen; results keep
    // arriving until a new run starts (the results counter).
    bool m_allServers = false;
    QList<TunnelConfig> m_pending;
    QString m_listenFallback;
    // Whether any server of the run gave a result, or failed to.
    bool m_anyMeasurementSucceeded = false;
    bool m_anyMeasurementFailed = false;
    // A measurement is under way in the engine (it goes on after a stop);
    // a run started meanwhile waits for it, as both would share the tunnel.
    bool m_measuring = false;
    bool m_waitingForPrevious = false;
    quint64 m_run = 0;
    quint64 m_resultsRun = 0;
    quint64 m_historyRead = 0;
};
