// SPDX-License-Identifier: MIT
// Resolves host names off the calling thread. The system resolver blocks, at
// worst for many seconds when no name server answers, so each lookup runs on
// a detached thread of its own that posts its answer into a shared mailbox:
// neither the loop nor a stop ever waits for a slow lookup, and a lookup that
// finishes after its asker is gone finds the mailbox closed.
#pragma once

#include "WakeSignal.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AsyncResolver {
public:
    struct Address {
        sockaddr_storage storage{};
        socklen_t length = 0;
    };

    struct Answer {
        std::uint64_t ticket = 0;
        std::vector<Address> addresses; // empty when the name did not resolve
    };

    // Answers are announced through `wake`, which must outlive close().
    explicit AsyncResolver(WakeSignal &wake);
    ~AsyncResolver();
    AsyncResolver(const AsyncResolver &) = delete;
    AsyncResolver &operator=(const AsyncResolver &) = delete;

    void submit(std::uint64_t ticket, std::string host, std::uint16_t port);
    std::vector<Answer> takeAnswers();
    // Drops pending answers and stops announcing new ones.
    void close();

    // Resolves on the calling thread.
    static std::vector<Address> resolve(const std::string &host, std::uint16_t port);
    // Resolves, giving up after `timeout` (nothing when it ran out).
    static std::optional<std::vector<Address>> resolveWithin(const std::string &host, std::uint16_t port,
                                                             std::chrono::milliseconds timeout);

private:
    struct Mailbox;
    std::shared_ptr<Mailbox> m_mailbox;
};
