// SPDX-License-Identifier: MIT
#pragma once

#include "OneShotTimer.h"

#include <QTimer>

// OneShotTimer on a QTimer of the current thread's event loop.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer();

    void start(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};
