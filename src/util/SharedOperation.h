// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

// An operation in flight that several callers join: the first caller runs it
// and calls finish(); every other caller awaits wait(), which completes with
// the same outcome (rethrowing the same failure).
class SharedOperation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isFinished() const { return m_finished; }

    void finish(std::exception_ptr failure = nullptr)
    {
        m_finished = true;
        m_failure = failure;
        emit finished();
    }

    // Completes when the operation has finished. The caller must keep the
    // object alive (hold a QPointer or a parent) until this returns.
    QCoro::Task<void> wait()
    {
        if (!m_finished)
            co_await qCoro(this, &SharedOperation::finished);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // Runs body as the operation that slot (a member of owner) holds while
    // it runs, so later callers can join it. The owner may be gone when the
    // body returns: the slot and the outcome are then left alone.
    static QCoro::Task<void> run(QObject *owner, QPointer<SharedOperation> &slot,
                                 std::function<QCoro::Task<void>()> body)
    {
        QPointer<QObject> alive(owner);
        QPointer<SharedOperation> operation = new SharedOperation(owner);
        slot = operation;
        std::exception_ptr failure;
        try {
            co_await body();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (slot == operation)
            slot = nullptr;
        if (operation) {
            operation->finish(failure);
            operation->deleteLater();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

signals:
    void finished();

private:
    bool m_finished = false;
    std::exception_ptr m_failure;
};
