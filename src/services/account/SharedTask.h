// SPDX-License-Identifier: MIT
#pragma once

#include "SharedTaskSignal.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// One running operation that any number of callers join: the work starts
// once, runs to its end even when no caller is left, and every await of
// result() gets the same value or the same exception. A copy is another
// handle on the same operation.
template<typename T>
class SharedTask {
public:
    static SharedTask start(QCoro::Task<T> work)
    {
        SharedTask task;
        drive(task.m_state, std::move(work));
        return task;
    }

    bool isFinished() const { return m_state->finished; }
    QCoro::Task<T> result() const { return outcome(m_state); }
    bool operator==(const SharedTask &other) const { return m_state == other.m_state; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
        SharedTaskSignal signal;
    };

    SharedTask() : m_state(std::make_shared<State>()) { }

    // Detached: the Task handle is dropped and the coroutine runs on.
    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> work)
    {
        try {
            state->value.emplace(co_await work);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        emit state->signal.finished();
    }

    static QCoro::Task<T> outcome(std::shared_ptr<State> state)
    {
        if (!state->finished)
            co_await qCoro(&state->signal, &SharedTaskSignal::finished);
        if (state->error)
            std::rethrow_exception(state->error);
        // A copy: QCoro moves from a non-const lvalue given to co_return,
        // which would empty the value for the next caller.
        co_return T(*state->value);
    }

    std::shared_ptr<State> m_state;
};
