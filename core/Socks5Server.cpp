// SPDX-License-Identifier: MIT
#include "Socks5Server.h"

#include "ProxySession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using namespace std::chrono_literals;

constexpr int kListenBacklog = 128;
// Out of descriptors: stop accepting for a moment instead of spinning.
constexpr auto kAcceptPause = 100ms;
// The loop wakes at least once a second, even with no event and no nearer deadline.
constexpr int kMaxWaitMs = 1000;

bool isDescriptorExhaustion(int error)
{
#ifdef _WIN32
    return error == WSAEMFILE || error == WSAENOBUFS;
#else
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
#endif
}

} // namespace

Socks5Server::Socks5Server() : m_resolver(m_wake) { }

Socks5Server::~Socks5Server()
{
    stop();
}

// The wake signal and the listener must exist before the thread starts, because run() polls both
// from its first round. An error returns before a thread is created.
std::string Socks5Server::start(const HostPort &listen)
{
    net::ensureStarted();
    if (std::string error = m_wake.open(); !error.empty())
        return error;
    if (std::string error = bindListener(listen); !error.empty())
        return error;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return {};
}

std::string Socks5Server::bindListener(const HostPort &listen)
{
    const std::string host = listen.host == "localhost" ? std::string("127.0.0.1") : listen.host;
    const auto addresses = AsyncResolver::resolve(host, listen.port);
    if (addresses.empty())
        return "listen " + listen.toString() + ": not a local address";
    const AsyncResolver::Address &address = addresses.front();

    m_listener = net::openStreamSocket(address.storage.ss_family);
    if (m_listener == net::kInvalidSocket)
        return "listen " + listen.toString() + ": " + net::errorText(net::lastError());
#ifdef _WIN32
    // Without it another program could bind the same port over ours.
    BOOL exclusive = TRUE;
    ::setsockopt(m_listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive),
                 sizeof exclusive);
#else
    // Lets a restart reuse the port while old connections sit in TIME_WAIT;
    // a port with a live listener still fails with "address in use".
    int reuse = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#endif
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address.storage), address.length) != 0
        || ::listen(m_listener, kListenBacklog) != 0) {
        const int error = net::lastError();
        net::closeSocket(m_listener);
        m_listener = net::kInvalidSocket;
        const std::string reason = net::isAddressInUse(error) ? "address already in use" : net::errorText(error);
        return "listen " + listen.toString() + ": " + reason;
    }

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    HostPort reported = listen;
    if (::getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length) == 0) {
        reported.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                                          : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    }
    m_listenAddress = reported.toString();
    return {};
}

// The flag is set before the signal, so the woken loop sees it. The join comes before the resolver
// and listener are closed, because the loop thread uses both. Without a running thread, as after a
// failed start, the first part is skipped.
void Socks5Server::stop()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        m_wake.notify();
        m_thread.join();
    }
    m_resolver.close();
    net::closeSocket(m_listener);
    m_listener = net::kInvalidSocket;
}

// Each round polls, delivers lookups, lets the sessions act, removes the finished ones and accepts
// new clients last. Slots 0 and 1 always hold the wake signal and the listener; session entries
// follow.
void Socks5Server::run()
{
    std::vector<net::PollEntry> entries;
    while (!m_stopping.load()) {
        entries.clear();
        entries.push_back({m_wake.handle(), POLLIN, 0});
        const auto before = Clock::now();
        const bool accepting = before >= m_acceptPausedUntil;
        // During a pause the listener keeps its slot but asks for no events, so the fixed index
        // stays right.
        entries.push_back({m_listener, short(accepting ? POLLIN : 0), 0});
        for (const auto &session : m_sessions)
            session->addPollEntries(entries);

        const int ready = net::pollSockets(entries.data(), entries.size(), waitTimeoutMs(before));
        // An interrupted wait is harmless: the entries were created with revents at zero, so the
        // round only checks timers.
        if (ready < 0 && !net::isInterrupted(net::lastError()))
            break;
        const auto now = Clock::now();

        if (entries[0].revents != 0) {
            m_wake.drain();
            // Comes before the sessions' own handling, so a lookup that finishes just as its time
            // runs out gets its connect deadline before the timer is checked.
            deliverResolverAnswers(now);
        }
        for (const auto &session : m_sessions)
            session->handleEvents(entries, now);
        std::erase_if(m_sessions, [](const auto &session) { return session->finished(); });
        if (entries[1].revents != 0)
            acceptClients(now);
    }
    // Closes the remaining connections on the loop thread, the only one that touches the sessions.
    m_sessions.clear();
}

int Socks5Server::waitTimeoutMs(Clock::time_point now) const
{
    auto wake = now + std::chrono::milliseconds(kMaxWaitMs);
    if (m_acceptPausedUntil > now)
        wake = std::min(wake, m_acceptPausedUntil);
    for (const auto &session : m_sessions) {
        if (const auto due = session->deadline())
            wake = std::min(wake, *due);
    }
    // Rounded up: with 0.4 ms left, rounding down would give 0 and the loop would spin until the
    // deadline. A deadline already past gives a negative wait, raised to 0 below.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return int(std::max<long long>(wait, 0));
}

// Empties the queue of waiting connections in one go. When descriptors run out, the waiting client
// would keep the listener readable, so the pause is what stops the loop from waking at once again.
void Socks5Server::acceptClients(Clock::time_point now)
{
    for (;;) {
        const net::SocketHandle client = net::acceptClient(m_listener);
        if (client == net::kInvalidSocket) {
            const int error = net::lastError();
            if (net::isInterrupted(error))
                continue;
            if (isDescriptorExhaustion(error))
                m_acceptPausedUntil = now + kAcceptPause;
            return; // would block, or a connection that died in the queue
        }
        net::setNoDelay(client);
        m_counters.connectionCount.fetch_add(1, std::memory_order_relaxed);
        // Tickets count up and are not reused, so a late lookup answer cannot reach a newer
        // session.
        m_sessions.push_back(std::make_unique<ProxySession>(client, m_nextTicket++, m_counters, m_resolver, now));
    }
}

// An answer whose session has ended meanwhile finds no match and is dropped.
void Socks5Server::deliverResolverAnswers(Clock::time_point now)
{
    for (const AsyncResolver::Answer &answer : m_resolver.takeAnswers()) {
        const auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                                     [&](const auto &session) { return session->ticket() == answer.ticket; });
        if (it != m_sessions.end())
            (*it)->handleResolved(answer.addresses, now);
    }
}
