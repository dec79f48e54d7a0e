// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
// moc cannot parse <coroutine> through <concepts>; it needs nothing from it.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <memory>

// A wake-up one coroutine at a time can wait for, optionally with a
// time-out. The waiting coroutine is always resumed from a posted event,
// never from inside wake(): whoever wakes it (a socket's signal handler) is
// not re-entered by code that may well destroy it.
class OneShotWaiter {
    struct State;

public:
    class Awaiter {
    public:
        Awaiter(State *state, std::chrono::milliseconds timeout) : m_state(state), m_timeout(timeout) { }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        // True when woken, false when the time-out came first.
        bool await_resume() const noexcept;

    private:
        // Plain members only: awaiters live in co_await expressions.
        State *m_state;
        std::chrono::milliseconds m_timeout;
    };

    OneShotWaiter();
    ~OneShotWaiter();
    OneShotWaiter(const OneShotWaiter &) = delete;
    OneShotWaiter &operator=(const OneShotWaiter &) = delete;

    // A negative time-out waits without a limit.
    Awaiter wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    // Resumes the waiting coroutine, if there is one; otherwise nothing.
    void wake();

private:
    static void postResume(const std::shared_ptr<State> &state, bool woken);

    std::shared_ptr<State> m_state;
};
