// SPDX-License-Identifier: MIT
#include "AsyncResolver.h"

#include <cstring>
#include <utility>

AsyncResolver::~AsyncResolver() { joinAll(); }

std::vector<AsyncResolver::Address> AsyncResolver::resolve(const std::string &host, std::uint16_t port)
{
    addrinfo hints {};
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

void AsyncResolver::submit(std::uint64_t ticket, std::string host, std::uint16_t port)
{
    reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, ticket, host = std::move(host), port, done] {
        Answer answer {ticket, resolve(host, port)};
        {
            std::lock_guard lock(m_mutex);
            m_answers.push_back(std::move(answer));
        }
        done->store(true);
        m_wake.notify();
    });
    m_lookups.push_back({std::move(thread), std::move(done)});
}

std::vector<AsyncResolver::Answer> AsyncResolver::takeAnswers()
{
    reapFinished();
    std::lock_guard lock(m_mutex);
    return std::exchange(m_answers, {});
}

void AsyncResolver::reapFinished()
{
    for (auto it = m_lookups.begin(); it != m_lookups.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_lookups.erase(it);
        } else {
            ++it;
        }
    }
}

void AsyncResolver::joinAll()
{
    for (Lookup &lookup : m_lookups) {
        if (lookup.thread.joinable())
            lookup.thread.join();
    }
    m_lookups.clear();
}
