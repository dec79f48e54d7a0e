// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

// The short-lived threads that run blocking core calls, one thread per call
// so that a hung call never holds up another. Each thread counts as running
// until the work and everything it captured have been destroyed, so waiting
// for "no thread running" really means that no worker touches memory any
// more. The bookkeeping is process-wide and never destroyed: a thread that
// finishes while the process exits never meets a destroyed registry.
class WorkerThreads
{
public:
    // Runs work on a new thread of its own. The work must not throw.
    static void start(std::function<void()> work);

    // Threads that have not yet released everything they hold.
    static int running();

    // Waits until no thread runs, at most limit; true if none runs.
    static bool waitUntilIdle(std::chrono::milliseconds limit);
};
