// SPDX-License-Identifier: MIT
#include "WorkerThreads.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Work = std::unique_ptr<std::function<void()>>;

struct Registry
{
    std::mutex mutex;
    std::condition_variable idle;      // no call running any more
    std::condition_variable workReady; // a queued call for a waiting thread
    // Calls handed to a waiting thread; never more than `waiting`, so each
    // has a thread of its own.
    std::deque<Work> queue;
    int waiting = 0;
    int threads = 0;
    int running = 0;
};

// Deliberately leaked: worker threads are detached and may still be leaving
// when static destructors run at exit.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// Runs calls until none comes for IdleLifetime.
void serve(Work work)
{
    Registry &r = registry();
    for (;;) {
        (*work)();
        // Captures go first; only then does the call stop counting. The
        // thread is waiting for the next call by the time anyone sees none
        // running.
        work.reset();
        std::unique_lock lock(r.mutex);
        if (--r.running == 0)
            r.idle.notify_all();
        ++r.waiting;
        const bool handed = r.workReady.wait_for(lock, WorkerThreads::IdleLifetime, [&r] { return !r.queue.empty(); });
        --r.waiting;
        if (!handed) {
            --r.threads;
            return;
        }
        work = std::move(r.queue.front());
        r.queue.pop_front();
    }
}

} // namespace

void WorkerThreads::start(std::function<void()> work)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    ++r.running;
    if (r.waiting > int(r.queue.size())) {
        r.queue.push_back(std::move(owned));
        r.workReady.notify_one();
        return;
    }
    ++r.threads;
    lock.unlock();
    try {
        std::thread(serve, std::move(owned)).detach();
    } catch (...) {
        lock.lock();
        --r.threads;
        --r.running;
        if (r.running == 0)
            r.idle.notify_all();
        throw;
    }
}

int WorkerThreads::running()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    return r.running;
}

int WorkerThreads::threads()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    return r.threads;
}

bool WorkerThreads::waitUntilIdle(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    return r.idle.wait_for(lock, limit, [&r] { return r.running == 0; });
}
