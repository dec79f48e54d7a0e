// SPDX-License-Identifier: MIT
#include "StatsSubscription.h"

// Polls from a repeating timer started here, so the first sample comes one period after
// construction; an empty poll result emits nothing.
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
