// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

// The threads that run blocking core calls. A call never waits for another:
// it goes to a thread that is idle, or to a new one when none is, so a hung
// call holds up nothing else. A thread stays for a while after its call to
// take the next one (the statistics query comes every second), and ends
// after IdleLifetime without work. Each call counts as running until the
// work and everything it captured have been destroyed, so waiting for "no
// call running" really means that no worker touches memory any more. The
// bookkeeping is process-wide and never destroyed: a thread that finishes
// while the process exits never meets a destroyed registry.
class WorkerThreads {
public:
    static constexpr std::chrono::seconds IdleLifetime{30};

    // Runs work on a worker thread. The work must not throw.
    static void start(std::function<void()> work);

    // Calls that have not yet released everything they hold.
    static int running();
    // Threads alive, idle or busy.
    static int threads();

    // Waits until no call runs, at most limit; true if none runs.
    static bool waitUntilIdle(std::chrono::milliseconds limit);

    // For the end of the process: every idle thread leaves now, and a busy
    // one as soon as its call is done. Waits, at most limit, until every
    // thread has left and has been joined; true if so. Calls started later
    // get threads of their own again. A process must not exit with a worker
    // still alive: on Windows the exit kills it wherever it is, possibly
    // inside the C++ runtime holding a lock that the runtime's unloading then
    // waits for forever.
    static bool finish(std::chrono::milliseconds limit);
};
