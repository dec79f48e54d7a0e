// SPDX-License-Identifier: MIT
#include "OneShotWaiter.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

// Parks one coroutine handle and resumes it from a queued event. wait() returns an awaiter that
// stores the handle here and may start the timer; wake() and the timer both go through
// postResume(), and whichever comes first decides what await_resume() returns. A wake() with no
// coroutine waiting is not remembered, so a condition has to be checked before waiting for it.
struct OneShotWaiter::State {
    std::coroutine_handle<> waiting;
    bool woken = false;
    bool resumePosted = false;
    QTimer timer;
};

// Resumes the waiting coroutine from the event loop. The state is held only
// weakly until then: a waiter destroyed meanwhile resumes nothing.
void OneShotWaiter::postResume(const std::shared_ptr<State> &state, bool woken)
{
    if (!state->waiting || state->resumePosted)
        return;
    state->resumePosted = true;
    state->woken = woken;
    state->timer.stop();
    std::weak_ptr<State> weak = state;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            const std::shared_ptr<State> locked = weak.lock();
            if (!locked)
                return;
            // Flag and handle are cleared before resuming because the coroutine may wait on this
            // state again inside resume(); clearing afterwards would wipe out its new handle.
            locked->resumePosted = false;
            const std::coroutine_handle<> waiting = std::exchange(locked->waiting, {});
            if (waiting)
                waiting.resume();
        },
        Qt::QueuedConnection);
}

OneShotWaiter::OneShotWaiter() : m_state(std::make_shared<State>())
{
    m_state->timer.setSingleShot(true);
    // The state owns the timer, so capturing a shared pointer in the timer's own connection would
    // keep the state alive forever.
    std::weak_ptr<State> weak = m_state;
    QObject::connect(&m_state->timer, &QTimer::timeout, &m_state->timer, [weak] {
        if (const std::shared_ptr<State> locked = weak.lock())
            postResume(locked, false);
    });
}

OneShotWaiter::~OneShotWaiter() = default;

OneShotWaiter::Awaiter OneShotWaiter::wait(std::chrono::milliseconds timeout)
{
    return Awaiter(m_state.get(), timeout);
}

void OneShotWaiter::wake()
{
    postResume(m_state, true);
}

void OneShotWaiter::Awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_state->waiting = waiting;
    m_state->woken = false;
    if (m_timeout.count() >= 0)
        m_state->timer.start(m_timeout);
}

bool OneShotWaiter::Awaiter::await_resume() const noexcept
{
    return m_state->woken;
}
