// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <optional>

// An operation in flight that several callers join: the first caller runs it
// and calls finish(); every other caller awaits wait(), which completes with
// the same outcome (rethrowing the same failure).
class SharedOperation : public QObject
{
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

signals:
    void finished();

private:
    bool m_finished = false;
    std::exception_ptr m_failure;
};
