// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/WorkerCall.h"

#include <QTest>

// Waits until every core call's worker thread has handed back its outcome,
// then lets the event loop deliver those outcomes. A test that left a slow
// call behind (a time-out it provoked) drains it before the next test or the
// process exit, so no worker finishes into torn-down objects.
inline bool drainCoreCalls(int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (WorkerCall::runningCount().load() > 0 && !deadline.hasExpired())
        QTest::qWait(10);
    QTest::qWait(1);
    return WorkerCall::runningCount().load() == 0;
}
