// SPDX-License-Identifier: MIT
#include "WorkerThreads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Registry
{
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

// Deliberately leaked: worker threads are detached and may still be leaving
// when static destructors run at exit.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

void countStarted()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    ++r.running;
}

void countFinished()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    if (--r.running == 0)
        r.idle.notify_all();
}

} // namespace

void WorkerThreads::start(std::function<void()> work)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    countStarted();
    try {
        std::thread([owned = std::move(owned)]() mutable {
            (*owned)();
            // Captures go first; only then does the call stop counting.
            owned.reset();
            countFinished();
        }).detach();
    } catch (...) {
        countFinished();
        throw;
    }
}

int WorkerThreads::running()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    return r.running;
}

bool WorkerThreads::waitUntilIdle(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    return r.idle.wait_for(lock, limit, [&r] { return r.running == 0; });
}
