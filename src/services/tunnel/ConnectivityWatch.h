// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class ConnectivityProbe;

// Probes the network every period while the tunnel is up. A probe that
// fails with a socket error marks the network lost; the first one that
// resolves after that says it is back. Other failures change nothing.
class ConnectivityWatch : public QObject {
    Q_OBJECT

public:
    ConnectivityWatch(std::unique_ptr<ConnectivityProbe> probe, std::chrono::milliseconds period,
                      QObject *parent = nullptr);
    ~ConnectivityWatch() override;

    // Starts afresh: an earlier watch stops and the network counts as there.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    bool networkLost() const { return m_networkLost; }

signals:
    // A probe resolved while the network counted as lost.
    void recovered();

private:
    QCoro::Task<void> probeOnce();

    std::unique_ptr<ConnectivityProbe> m_probe;
    QTimer m_timer;
    bool m_networkLost = false;
};
