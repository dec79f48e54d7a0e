// SPDX-License-Identifier: MIT
#pragma once

#include "util/OneShotTimer.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

// A OneShotTimer that only fires when the test says so, recording every
// delay it was started with. The test keeps a Log; the holder owns the timer.
class ManualOneShotTimer : public OneShotTimer {
public:
    struct Log {
        QList<qint64> delaysMs;
        std::function<void()> pending;
        int stops = 0;

        bool isPending() const { return static_cast<bool>(pending); }
        // Runs the pending callback as the delay running out would.
        bool fire()
        {
            if (!pending)
                return false;
            const std::function<void()> callback = std::move(pending);
            pending = {};
            callback();
            return true;
        }
    };

    explicit ManualOneShotTimer(std::shared_ptr<Log> log) : m_log(std::move(log)) { }

    static std::function<std::unique_ptr<OneShotTimer>()> factory(std::shared_ptr<Log> log)
    {
        return [log] { return std::make_unique<ManualOneShotTimer>(log); };
    }

    void start(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        m_log->delaysMs.append(delay.count());
        m_log->pending = std::move(callback);
    }
    void stop() override
    {
        ++m_log->stops;
        m_log->pending = {};
    }
    bool isActive() const override { return m_log->isPending(); }

private:
    std::shared_ptr<Log> m_log;
};
