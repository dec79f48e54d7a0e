// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/WorkerThreads.h"

#include <QDeadlineTimer>
#include <QTest>

#include <chrono>

// Waits until every core call's worker thread has released everything it
// held, then lets the event loop deliver the outcomes those calls posted. A
// test that left a slow call behind (a time-out it provoked) drains it before
// the next test or the process exit, so no worker finishes into torn-down
// objects.
inline bool drainCoreCalls(int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!WorkerThreads::waitUntilIdle(std::chrono::milliseconds(10))) {
        if (deadline.hasExpired())
            return false;
        // Outcomes of finished calls may start further calls.
        QTest::qWait(1);
    }
    QTest::qWait(1);
    return WorkerThreads::running() == 0;
}
