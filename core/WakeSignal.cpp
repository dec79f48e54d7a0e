// SPDX-License-Identifier: MIT
#include "WakeSignal.h"

#ifdef _WIN32

namespace {

// Winsock has no socketpair(): connect two loopback TCP sockets instead.
bool loopbackPair(SOCKET &first, SOCKET &second)
{
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bool ok = ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
              && ::listen(listener, 1) == 0
              && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    first = ok ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
    ok = ok && first != INVALID_SOCKET && ::connect(first, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    second = ok ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    ::closesocket(listener);
    return ok && second != INVALID_SOCKET;
}

} // namespace

std::string WakeSignal::open()
{
    // Winsock must be initialised before the first socket call.
    net::ensureStarted();
    // If this fails halfway, an end already created stays in its member and is left to the
    // destructor.
    if (!loopbackPair(m_writeEnd, m_readEnd))
        return "cannot create the wake-up socket pair: " + net::errorText(net::lastError());
    net::setNonBlocking(m_readEnd);
    net::setNonBlocking(m_writeEnd);
    return {};
}

#else

std::string WakeSignal::open()
{
    int ends[2] = {-1, -1};
    // SOCK_CLOEXEC keeps both descriptors out of programs this process executes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return "cannot create the wake-up socket pair: " + net::errorText(net::lastError());
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    // drain() reads until nothing is left and would hang on a blocking socket; notify() would hang
    // on a full one.
    net::setNonBlocking(m_readEnd);
    net::setNonBlocking(m_writeEnd);
    return {};
}

#endif

WakeSignal::~WakeSignal()
{
    net::closeSocket(m_readEnd);
    net::closeSocket(m_writeEnd);
}

void WakeSignal::notify()
{
    // A full pipe already holds a pending wake-up; losing this byte is fine.
    const char byte = 1;
    net::sendBytes(m_writeEnd, &byte, 1);
}

void WakeSignal::drain()
{
    char buffer[256];
    // Empties the socket, or poll() would report it ready again at once. With 300 bytes waiting,
    // the reads give 256 and 44, and the third ends the loop.
    while (net::receiveBytes(m_readEnd, buffer, sizeof buffer) > 0) {
    }
}
