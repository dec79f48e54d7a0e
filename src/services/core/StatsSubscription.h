// SPDX-License-Identifier: MIT
#pragma once

#include "services/tunnel/TunnelStats.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// One subscriber's statistics stream: its own timer polls the core and
// delivers every sample that decodes. Deleting the object cancels it.
class StatsSubscription : public QObject {
    Q_OBJECT
public:
    using Poll = std::function<std::optional<TunnelStats>()>;

    StatsSubscription(Poll poll, std::chrono::milliseconds period, QObject *parent = nullptr);

    std::chrono::milliseconds period() const { return m_timer.intervalAsDuration(); }
    // A shorter period takes a sample at once, so a screen that starts
    // showing the counters never shows an old one.
    void setPeriod(std::chrono::milliseconds period);
    // Polls now, outside the period.
    void pollNow() { tick(); }

signals:
    void sample(const TunnelStats &stats);

private:
    void tick();

    Poll m_poll;
    QTimer m_timer;
};
