// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

// Joins requests for one repeatable piece of work (a fetch of the latest
// state): at most one run is in flight and at most one more waits, however
// many requests arrive. A request while a run is in flight is served by one
// further run after it, so whatever changed before the request is seen;
// every other request of that time joins the same waiting run.
class CoalescedRefresh : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QCoro::Task<void>()>;

    explicit CoalescedRefresh(Work work, QObject *parent = nullptr);

    // Starts a run now, or marks the one waiting run.
    void request();
    bool running() const { return m_running; }
    bool waiting() const { return m_waiting; }
    // Runs started since construction.
    quint64 runs() const { return m_runs; }

private:
    QCoro::Task<void> drive();

    Work m_work;
    bool m_running = false;
    bool m_waiting = false;
    quint64 m_runs = 0;
};
