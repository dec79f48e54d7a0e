// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

// A single pending callback after a delay; starting it again replaces the
// pending one. Holders take a factory of these so tests can fire the
// callbacks themselves instead of waiting out real delays.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
