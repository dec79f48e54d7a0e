// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelStats.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>

class HalvexBridge;
class StatsSubscription;

// The statistics stream of a connected tunnel, fast while anything shows
// the counters and slow while only the tunnel holder watches for a tunnel
// that went down.
class TunnelStatsFeed : public QObject {
    Q_OBJECT

public:
    TunnelStatsFeed(HalvexBridge &bridge, std::chrono::milliseconds watchedPeriod,
                    std::chrono::milliseconds unwatchedPeriod, QObject *parent = nullptr);
    ~TunnelStatsFeed() override;

    // Starts a new stream (ending any earlier one).
    void start();
    void stop();

    // A watcher that is destroyed stops counting.
    void setCountersWatched(QObject *watcher, bool watched);
    bool countersWatched() const { return !m_watchers.isEmpty(); }
    // The period of the running stream; zero when none runs.
    std::chrono::milliseconds period() const;
    // Takes a sample now (a reader that cannot wait for the next one).
    void refresh();

signals:
    void sample(const TunnelStats &stats);

private:
    std::chrono::milliseconds wantedPeriod() const;

    HalvexBridge &m_bridge;
    std::chrono::milliseconds m_watchedPeriod;
    std::chrono::milliseconds m_unwatchedPeriod;
    QPointer<StatsSubscription> m_subscription;
    QSet<QObject *> m_watchers;
};
