// SPDX-License-Identifier: MIT
#include "Clock.h"

// Adds one shared atomic millisecond offset to the system's UTC time; advances add up until a
// reset.
QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs.load());
}

void Clock::advance(qint64 seconds)
{
    m_offsetMs.fetch_add(seconds * 1000);
}

qint64 Clock::offsetSeconds() const
{
    return m_offsetMs.load() / 1000;
}

void Clock::reset()
{
    m_offsetMs.store(0);
}
