// SPDX-License-Identifier: MIT
// Resolves host names off the loop thread: the system resolver blocks, so each
// lookup gets a short-lived thread and its answer is collected on the next
// wake-up of the loop.
#pragma once

#include "WakeSignal.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AsyncResolver
{
public:
    struct Address
    {
        sockaddr_storage storage {};
        socklen_t length = 0;
    };

    struct Answer
    {
        std::uint64_t ticket = 0;
        std::vector<Address> addresses; // empty when the name did not resolve
    };

    explicit AsyncResolver(WakeSignal &wake) : m_wake(wake) {}
    ~AsyncResolver();
    AsyncResolver(const AsyncResolver &) = delete;
    AsyncResolver &operator=(const AsyncResolver &) = delete;

    void submit(std::uint64_t ticket, std::string host, std::uint16_t port);
    std::vector<Answer> takeAnswers();
    // Waits for every lookup still running.
    void joinAll();

    // Resolves at once on the calling thread.
    static std::vector<Address> resolve(const std::string &host, std::uint16_t port);

private:
    struct Lookup
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reapFinished();

    WakeSignal &m_wake;
    std::mutex m_mutex;
    std::vector<Answer> m_answers;
    std::list<Lookup> m_lookups; // touched by the loop thread only
};
