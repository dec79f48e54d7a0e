// SPDX-License-Identifier: MIT
#include "AsyncResolver.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

struct AsyncResolver::Mailbox {
    std::mutex mutex;
    std::vector<Answer> answers;
    WakeSignal *wake = nullptr; // null once closed
};

AsyncResolver::AsyncResolver(WakeSignal &wake) : m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->wake = &wake;
}

AsyncResolver::~AsyncResolver()
{
    close();
}

std::vector<AsyncResolver::Address> AsyncResolver::resolve(const std::string &host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    std::vector<Address> addresses;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return addresses;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = socklen_t(entry->ai_addrlen);
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::optional<std::vector<AsyncResolver::Address>> AsyncResolver::resolveWithin(const std::string &host,
                                                                                std::uint16_t port,
                                                                                std::chrono::milliseconds timeout)
{
    struct Result {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<std::vector<Address>> addresses;
    };
    auto result = std::make_shared<Result>();
    std::thread([result, host, port] {
        auto addresses = resolve(host, port);
        std::lock_guard lock(result->mutex);
        result->addresses = std::move(addresses);
        result->ready.notify_all();
    }).detach();

    std::unique_lock lock(result->mutex);
    result->ready.wait_for(lock, timeout, [&] { return result->addresses.has_value(); });
    return result->addresses;
}

void AsyncResolver::submit(std::uint64_t ticket, std::string host, std::uint16_t port)
{
    std::thread([mailbox = m_mailbox, ticket, host = std::move(host), port] {
        Answer answer{ticket, resolve(host, port)};
        std::lock_guard lock(mailbox->mutex);
        if (!mailbox->wake)
            return; // the tunnel stopped meanwhile
        mailbox->answers.push_back(std::move(answer));
        mailbox->wake->notify();
    }).detach();
}

std::vector<AsyncResolver::Answer> AsyncResolver::takeAnswers()
{
    std::lock_guard lock(m_mailbox->mutex);
    return std::exchange(m_mailbox->answers, {});
}

// May be called repeatedly; the destructor does so again after an explicit close.
void AsyncResolver::close()
{
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->wake = nullptr;
    m_mailbox->answers.clear();
}
