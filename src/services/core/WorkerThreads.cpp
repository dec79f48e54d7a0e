// SPDX-License-Identifier: MIT
#include "WorkerThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Work = std::unique_ptr<std::function<void()>>;

struct Registry {
    std::mutex mutex;
    std::condition_variable idle;      // no call running any more
    std::condition_variable workReady; // a queued call for a waiting thread
    // Calls handed to a waiting thread; never more than `waiting`, so each
    // has a thread of its own.
    std::deque<Work> queue;
    int waiting = 0;
    int threads = 0;
    int running = 0;
    // Every thread is joined, never detached: a detached thread may still be
    // inside the C++ runtime when the process exits, and on Windows the
    // exit kills it there, holding the runtime's locks that the runtime's own
    // unloading then waits for. A thread that has left its loop names
    // itself in `retired`; whoever comes next joins it.
    std::list<std::thread> handles;
    std::vector<std::thread::id> retired;
    std::condition_variable retiring; // a thread left its loop
    bool finishing = false;           // threads leave as soon as they are idle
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
        r.workReady.wait_for(lock, WorkerThreads::IdleLifetime, [&r] { return !r.queue.empty() || r.finishing; });
        --r.waiting;
        if (r.queue.empty()) {
            --r.threads;
            r.retired.push_back(std::this_thread::get_id());
            r.retiring.notify_all();
            return;
        }
        work = std::move(r.queue.front());
        r.queue.pop_front();
    }
}

// Takes the handles of the threads that left their loop; the caller joins
// them with the lock released (a leaving thread needs no lock, but joining
// under it would hold up every other call meanwhile).
std::vector<std::thread> takeRetired(Registry &r)
{
    std::vector<std::thread> done;
    for (auto it = r.handles.begin(); it != r.handles.end();) {
        if (std::find(r.retired.begin(), r.retired.end(), it->get_id()) != r.retired.end()) {
            done.push_back(std::move(*it));
            it = r.handles.erase(it);
        } else {
            ++it;
        }
    }
    r.retired.clear();
    return done;
}

void joinAll(std::vector<std::thread> threads)
{
    for (std::thread &thread : threads)
        thread.join();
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
    // Started under the lock, so the handle is on the list before the
    // thread can retire (retiring takes the lock).
    try {
        r.handles.emplace_back(serve, std::move(owned));
    } catch (...) {
        --r.running;
        if (r.running == 0)
            r.idle.notify_all();
        throw;
    }
    ++r.threads;
    std::vector<std::thread> done = takeRetired(r);
    lock.unlock();
    joinAll(std::move(done));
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

bool WorkerThreads::finish(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    r.finishing = true;
    r.workReady.notify_all();
    const bool allLeft = r.retiring.wait_for(lock, limit, [&r] { return r.threads == 0; });
    r.finishing = false;
    std::vector<std::thread> done = takeRetired(r);
    lock.unlock();
    joinAll(std::move(done));
    return allLeft;
}
