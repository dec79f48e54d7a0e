// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Runs a task to completion in a local event loop and hands back its result,
// rethrowing what it threw. (QCoro::waitFor never returns when the task
// throws.) Fails loudly instead of hanging when the task does not finish.
//
// A task that outlives its time-out runs on after run() has returned: what
// it finishes into is held by the driving coroutine itself, never by run()'s
// stack, and the loop it would stop is gone by then (a QPointer), so a late
// finish touches nothing freed.
namespace AwaitTask {

namespace detail {
template<typename T>
struct Outcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template<>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template<typename T>
void finish(Outcome<T> &outcome)
{
    outcome.done = true;
    if (outcome.loop)
        outcome.loop->quit();
}

template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->result = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    finish(*outcome);
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::shared_ptr<Outcome<void>> outcome)
{
    try {
        co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    finish(*outcome);
}

template<typename T>
void spin(Outcome<T> &outcome, QEventLoop &loop, int timeoutMs)
{
    if (!outcome.done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!outcome.done)
        throw std::runtime_error("task did not finish in time");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}
} // namespace detail

template<typename T>
T run(QCoro::Task<T> task, int timeoutMs = 15000)
{
    QEventLoop loop;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    outcome->loop = &loop;
    auto driver = detail::drive<T>(std::move(task), outcome);
    detail::spin(*outcome, loop, timeoutMs);
    return std::move(*outcome->result);
}

inline void run(QCoro::Task<void> task, int timeoutMs = 15000)
{
    QEventLoop loop;
    auto outcome = std::make_shared<detail::Outcome<void>>();
    outcome->loop = &loop;
    auto driver = detail::driveVoid(std::move(task), outcome);
    detail::spin(*outcome, loop, timeoutMs);
}

} // namespace AwaitTask
