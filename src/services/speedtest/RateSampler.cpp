// SPDX-License-Identifier: MIT
#include "RateSampler.h"

#include <algorithm>

// Turns a running byte total into rates on times the caller passes in. A window's rate comes from
// the bytes and time since the last closed window, the average from everything since the start.
// Replacing the total therefore changes the average but not a peak already recorded.
RateSampler::RateSampler(std::chrono::microseconds start, std::chrono::milliseconds minimumWindow,
                         std::chrono::milliseconds phaseLength)
    : m_start(start), m_minimumWindow(minimumWindow), m_phaseLength(phaseLength), m_mark(start)
{
}

void RateSampler::add(qint64 bytes)
{
    m_total += bytes;
}

void RateSampler::setTotal(qint64 bytes)
{
    m_total = bytes;
}

std::optional<RateSampler::Window> RateSampler::sample(std::chrono::microseconds now)
{
    const auto windowLength = now - m_mark;
    // Too short a window stays open and its bytes count towards the next attempt.
    if (windowLength < m_minimumWindow || windowLength.count() <= 0)
        return std::nullopt;
    Window window;
    window.mbps = megabitsPerSecond(m_total - m_markBytes, windowLength);
    m_peakMbps = std::max(m_peakMbps, window.mbps);
    const double elapsedMs = double((now - m_start).count()) / 1000.0;
    const double phaseMs = double(m_phaseLength.count()) / 1000.0;
    // 3 s into a 10 s phase gives 3000 / 10000 = 0.3; an overrun stays at 1.
    window.fraction = phaseMs > 0.0 ? std::clamp(elapsedMs / phaseMs, 0.0, 1.0) : 1.0;
    m_mark = now;
    m_markBytes = m_total;
    return window;
}

double RateSampler::averageMbps(std::chrono::microseconds now) const
{
    return megabitsPerSecond(m_total, now - m_start);
}

double RateSampler::megabitsPerSecond(qint64 bytes, std::chrono::microseconds elapsed)
{
    if (elapsed.count() <= 0)
        return 0.0;
    const double seconds = double(elapsed.count()) / 1e6;
    return double(bytes) * 8.0 / 1e6 / seconds;
}
