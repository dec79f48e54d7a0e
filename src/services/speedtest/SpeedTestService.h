// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/SpeedTestHistory.h"
#include "services/speedtest/SpeedTestParameters.h"
#include "services/speedtest/SpeedTestResult.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class HalvexBridge;
class PreferencesStore;
class SpeedTestProgressStream;

// Measures latency, jitter, download and upload through the running tunnel
// against the in-tunnel measurement service, and keeps the history of
// successful results. Everything runs on the calling (UI) thread's event
// loop. The service holds no state between runs: a run in flight carries
// its own copy of what it needs and finishes even if the service goes away.
class SpeedTestService : public QObject {
    Q_OBJECT
public:
    using ResultCallback = std::function<void(const SpeedTestResult &result)>;

    // `bridge` may be null (no core): the listener is then unknown.
    SpeedTestService(HalvexBridge *bridge, PreferencesStore &preferences, SpeedTestParameters parameters = {},
                     QObject *parent = nullptr);

    // The core's SOCKS5 listener ("address:port"), or "" when it has none.
    QString resolveSocksListen() const;

    // Starts a run at once: through the listener `listen`, or straight to
    // the measurement service when `listen` is empty. The label and address
    // only go into the result. `onResult` is called exactly once, for
    // success and failure alike, even when the stream was cancelled; it
    // must guard whatever it captures. The stream is a child of this
    // service.
    SpeedTestProgressStream *run(const QString &listen, const QString &serverLabel, const QString &serverAddress,
                                 ResultCallback onResult);

    QList<SpeedTestResult> loadHistory() const;
    void clearHistory();

private:
    QPointer<HalvexBridge> m_bridge;
    SpeedTestHistory m_history;
    SpeedTestParameters m_parameters;
};
