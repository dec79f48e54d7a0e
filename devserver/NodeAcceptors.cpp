// SPDX-License-Identifier: MIT
#include "NodeAcceptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>

namespace {

// Opens loopback TCP listeners and serves them from one thread that accepts connections and throws
// away whatever they send. Start fills the listener and port lists before it launches the thread,
// and stop joins the thread before it touches them again, so the loop reads them without a lock. A
// pipe wakes the loop for shutdown. This limit is how long a connection may stay silent.
constexpr auto IdleLimit = std::chrono::seconds(30);
constexpr int MaxHeldConnections = 256;

} // namespace

NodeAcceptors::~NodeAcceptors()
{
    stop();
}

bool NodeAcceptors::start(int count, int firstPort)
{
    for (int i = 0; i < count; ++i) {
        int fd = -1;
        // Ports past 65535 are not tried: with a first port of 65534, the third listener goes
        // straight to a free port.
        if (firstPort > 0 && firstPort + i < 65536)
            fd = listenOn(firstPort + i);
        if (fd < 0)
            fd = listenOn(0);
        if (fd < 0) {
            // Closes the listeners opened so far, so a failed start leaves nothing behind.
            stop();
            return false;
        }
        sockaddr_in address{};
        // With port 0 the kernel picks the number, so the real one has to be read back from the
        // socket.
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_listeners.push_back(fd);
        m_ports.push_back(ntohs(address.sin_port));
    }
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        stop();
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void NodeAcceptors::stop()
{
    // The byte ends the poll at once. The join must come before the closing below, because the
    // loop still uses these descriptors.
    if (m_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &byte, 1);
        m_thread.join();
    }
    for (int fd : m_listeners)
        ::close(fd);
    m_listeners.clear();
    m_ports.clear();
    // Resetting to -1 lets stop run again, as the destructor does, without closing a descriptor
    // twice.
    for (int &fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int NodeAcceptors::listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Lets a restarted emulator take its ports back while old connections
    // linger in TIME_WAIT; unlike SO_REUSEPORT it never shares a live port.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void NodeAcceptors::run()
{
    using SteadyClock = std::chrono::steady_clock;
    std::map<int, SteadyClock::time_point> held; // accepted socket -> last activity

    for (;;) {
        // The order matters, as entries are told apart by index: the pipe, then the listeners,
        // then the held connections.
        std::vector<pollfd> watched;
        watched.push_back({m_wakePipe[0], POLLIN, 0});
        for (int fd : m_listeners)
            watched.push_back({fd, POLLIN, 0});
        for (const auto &[fd, since] : held)
            watched.push_back({fd, POLLIN, 0});

        // The one-second timeout lets the idle check run even when there is no traffic.
        if (::poll(watched.data(), watched.size(), 1000) < 0)
            continue;
        if (watched[0].revents != 0)
            break;

        const auto now = SteadyClock::now();
        for (std::size_t i = 1; i < watched.size(); ++i) {
            const pollfd &entry = watched[i];
            if (entry.revents == 0)
                continue;
            // With two listeners, indexes 1 and 2 are listeners and 3 onwards are held
            // connections.
            if (i <= m_listeners.size()) {
                const int accepted = ::accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (accepted < 0)
                    continue;
                // Over the cap the connection is accepted and closed; left in the backlog it would
                // keep the poll returning immediately.
                if (held.size() >= MaxHeldConnections)
                    ::close(accepted);
                else
                    held[accepted] = now;
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(entry.fd, buffer, sizeof(buffer));
            if (n > 0) {
                held[entry.fd] = now;
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(entry.fd);
                held.erase(entry.fd);
            }
        }
        for (auto it = held.begin(); it != held.end();) {
            if (now - it->second > IdleLimit) {
                ::close(it->first);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &[fd, since] : held)
        ::close(fd);
}
