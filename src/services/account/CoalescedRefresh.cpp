// SPDX-License-Identifier: MIT
#include "CoalescedRefresh.h"

#include "util/StartDetached.h"

#include <QPointer>

CoalescedRefresh::CoalescedRefresh(Work work, QObject *parent) : QObject(parent), m_work(std::move(work)) { }

void CoalescedRefresh::request()
{
    if (m_running) {
        m_waiting = true;
        return;
    }
    startDetached(drive());
}

QCoro::Task<void> CoalescedRefresh::drive()
{
    QPointer<CoalescedRefresh> self(this);
    m_running = true;
    do {
        m_waiting = false;
        ++m_runs;
        // A copy: the work may outlive this object, which then stops here.
        const Work work = m_work;
        try {
            co_await work();
        } catch (...) {
            // A failed run is no reason to drop the one that waits.
        }
        if (!self)
            co_return;
    } while (m_waiting);
    m_running = false;
}
