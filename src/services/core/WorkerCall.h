// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/CoreCallError.h"
#include "services/core/WorkerThreads.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs one blocking core call on a worker thread of its own (WorkerThreads)
// and awaits it on the calling thread.
//
// Ownership is one-way: the awaiting side creates and owns every Qt object
// involved; the worker only holds plain data (the callable and a shared
// hand-off record) and, when the outcome is ready, posts an event to the
// awaiting side's receiver if that receiver still exists. The worker never
// creates, owns or frees a QObject, so Qt never adopts its thread.
namespace WorkerCall {

// Lives in the awaiting coroutine's frame; turns the worker's event into a
// signal the coroutine awaits.
class Completion : public QObject {
    Q_OBJECT
public:
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent *e) override
    {
        if (e->type() != eventType())
            return QObject::event(e);
        emit finished();
        return true;
    }

signals:
    void finished();
};

// What the worker and the awaiting side share. The receiver is cleared by
// the awaiting side, under the lock, before the receiver is destroyed.
template<typename T>
struct Handoff {
    std::mutex mutex;
    Completion *receiver = nullptr;
    std::optional<T> value;
    QString failure;
};

template<typename T>
void deliver(Handoff<T> &handoff, const std::function<T()> &call)
{
    std::optional<T> value;
    QString failure;
    try {
        value = call();
    } catch (const CoreCallError &e) {
        failure = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("core call failed");
    }
    const std::lock_guard lock(handoff.mutex);
    handoff.value = std::move(value);
    handoff.failure = std::move(failure);
    if (handoff.receiver)
        QCoreApplication::postEvent(handoff.receiver, new QEvent(Completion::eventType()));
}

// Detaches the receiver from the hand-off when the awaiting frame goes,
// whether the call finished or the frame was dropped while waiting.
template<typename T>
class ReceiverLease {
public:
    ReceiverLease(std::shared_ptr<Handoff<T>> handoff, Completion *receiver) : m_handoff(std::move(handoff))
    {
        const std::lock_guard lock(m_handoff->mutex);
        m_handoff->receiver = receiver;
    }
    ~ReceiverLease()
    {
        const std::lock_guard lock(m_handoff->mutex);
        m_handoff->receiver = nullptr;
    }
    ReceiverLease(const ReceiverLease &) = delete;
    ReceiverLease &operator=(const ReceiverLease &) = delete;

private:
    std::shared_ptr<Handoff<T>> m_handoff;
};

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename T>
QCoro::Task<T> run(std::function<T()> call)
{
    // The coroutine resumes from inside the receiver's own event handling
    // and may finish there, so the receiver goes later, not with the frame.
    const std::unique_ptr<Completion, DeleteLater> completion(new Completion);
    auto handoff = std::make_shared<Handoff<T>>();
    const ReceiverLease<T> lease(handoff, completion.get());
    // Named rather than a temporary: GCC 12 mishandles lambda temporaries in
    // coroutine bodies.
    std::function<void()> work = [handoff, call = std::move(call)] { deliver(*handoff, call); };
    WorkerThreads::start(std::move(work));

    co_await qCoro(completion.get(), &Completion::finished);
    const std::lock_guard lock(handoff->mutex);
    if (!handoff->value)
        throw CoreCallError(handoff->failure);
    co_return std::move(*handoff->value);
}

} // namespace WorkerCall
