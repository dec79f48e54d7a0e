// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/CoreCallError.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Runs one blocking core call on a short-lived thread of its own and awaits
// it. A dedicated thread per call (not a pool) keeps a hung core call from
// holding up any other call; the thread is detached so process exit never
// waits for it. Only the result text crosses back to the caller's thread.
namespace WorkerCall {

// Calls whose worker thread has not yet handed its outcome back. A call the
// caller stopped waiting for (a time-out) still counts until the core returns.
inline std::atomic<int> &runningCount()
{
    static std::atomic<int> count{0};
    return count;
}

// Lives on the awaiting thread; the worker posts the outcome to it.
class Completion : public QObject
{
    Q_OBJECT
public:
    std::optional<QString> value;
    QString failure;

signals:
    void finished();
};

template<typename T>
QCoro::Task<T> run(std::function<T()> call)
{
    // deleteLater: the last reference may be dropped on the worker thread.
    std::shared_ptr<Completion> done(new Completion, [](Completion *c) { c->deleteLater(); });
    runningCount().fetch_add(1);
    std::thread([done, call = std::move(call)]() mutable {
        std::optional<T> value;
        QString failure;
        try {
            value = call();
        } catch (const CoreCallError &e) {
            failure = e.text();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        Completion *target = done.get();
        // Queued to the awaiting thread, which sets the outcome and resumes.
        QMetaObject::invokeMethod(
            target,
            [done, value = std::move(value), failure]() mutable {
                done->value = std::move(value);
                done->failure = failure;
                emit done->finished();
            },
            Qt::QueuedConnection);
        runningCount().fetch_sub(1);
    }).detach();

    co_await qCoro(done.get(), &Completion::finished);
    if (!done->value)
        throw CoreCallError(done->failure);
    co_return *done->value;
}

} // namespace WorkerCall
