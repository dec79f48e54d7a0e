// SPDX-License-Identifier: MIT
#include "QtOneShotTimer.h"

QtOneShotTimer::QtOneShotTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Moved out first: the callback may start the timer again.
        const std::function<void()> callback = std::exchange(m_callback, {});
        if (callback)
            callback();
    });
}

void QtOneShotTimer::start(std::chrono::milliseconds delay, std::function<void()> callback)
{
    m_callback = std::move(callback);
    m_timer.start(delay);
}

void QtOneShotTimer::stop()
{
    m_timer.stop();
    m_callback = {};
}
