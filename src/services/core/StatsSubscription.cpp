// SPDX-License-Identifier: MIT
#include "StatsSubscription.h"

// Polls on a repeating timer that runs from construction on, and emits a sample only when the poll
// returns a value; an empty result is skipped until the next timeout.
StatsSubscription::StatsSubscription(Poll poll, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), m_poll(std::move(poll))
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &StatsSubscription::tick);
    m_timer.start();
}

void StatsSubscription::tick()
{
    if (const auto stats = m_poll())
        emit sample(*stats);
}

void StatsSubscription::setPeriod(std::chrono::milliseconds period)
{
    if (period == m_timer.intervalAsDuration())
        return;
    // Compared before the restart, because start(period) overwrites the interval it is compared
    // with.
    const bool faster = period < m_timer.intervalAsDuration();
    m_timer.start(period);
    if (faster)
        tick();
}
