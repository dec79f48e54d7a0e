// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

class HalvexBridge;
class SavedConfigsModel;

// Measures the latency of every saved server, one after the other, and
// writes each result into the saved configurations.
class ServerLatencyPinger : public QObject {
    Q_OBJECT

public:
    ServerLatencyPinger(HalvexBridge &bridge, SavedConfigsModel &saved, std::chrono::milliseconds limit,
                        QObject *parent = nullptr);

    QCoro::Task<void> pingAll();

private:
    HalvexBridge &m_bridge;
    SavedConfigsModel &m_saved;
    std::chrono::milliseconds m_limit;
};
