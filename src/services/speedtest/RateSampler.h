// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

// Counts the bytes of a download or upload phase and cuts the count into
// sampling windows of at least a minimum length, keeping the best window.
// Times come from the caller's clock, so the arithmetic runs on recorded
// times only.
class RateSampler {
public:
    struct Window {
        double mbps = 0.0;
        double fraction = 0.0; // how far the phase has come, 0..1
    };

    RateSampler(std::chrono::microseconds start, std::chrono::milliseconds minimumWindow,
                std::chrono::milliseconds phaseLength);

    void add(qint64 bytes);
    // Replaces the count, as when the far side reports what it received.
    void setTotal(qint64 bytes);
    // Closes a window when at least the minimum length has passed since the
    // last one; the window's rate may raise the peak.
    std::optional<Window> sample(std::chrono::microseconds now);

    qint64 total() const { return m_total; }
    double peakMbps() const { return m_peakMbps; }
    // Average over the whole phase up to `now`; 0 when no time has passed.
    double averageMbps(std::chrono::microseconds now) const;

    // Decimal megabits: bytes × 8 ÷ 1,000,000 ÷ seconds (0 when no time passed).
    static double megabitsPerSecond(qint64 bytes, std::chrono::microseconds elapsed);

private:
    std::chrono::microseconds m_start;
    std::chrono::microseconds m_minimumWindow;
    std::chrono::microseconds m_phaseLength;
    std::chrono::microseconds m_mark;
    qint64 m_markBytes = 0;
    qint64 m_total = 0;
    double m_peakMbps = 0.0;
};
