// SPDX-License-Identifier: MIT
#include "NetCompat.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <mutex>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace net {

#ifdef _WIN32

// call_once makes concurrent first callers wait until Winsock start-up has returned; later calls
// cost next to nothing.
void ensureStarted()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

void closeSocket(SocketHandle socket)
{
    // The invalid handle is accepted, so a caller can close the result of a failed open without
    // checking it.
    if (socket != kInvalidSocket)
        ::closesocket(socket);
}

bool setNonBlocking(SocketHandle socket)
{
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

int lastError()
{
    return WSAGetLastError();
}

// System messages usually end in a full stop and a line break, which are cut so the text fits
// inside a longer message. The zeroed buffer stays empty when the system has no text, and then the
// number is reported, as in "socket error 12345".
std::string errorText(int error)
{
    char buffer[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error), 0, buffer,
                   sizeof buffer, nullptr);
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "socket error " + std::to_string(error) : text;
}

bool isWouldBlock(int error)
{
    return error == WSAEWOULDBLOCK;
}
// Winsock reports a non-blocking connect that is under way as WSAEWOULDBLOCK, where POSIX uses
// EINPROGRESS. Callers should therefore ask this after a connect, and isWouldBlock() after a send
// or receive.
bool isInProgress(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
bool isInterrupted(int error)
{
    return error == WSAEINTR;
}
bool isAddressInUse(int error)
{
    return error == WSAEADDRINUSE;
}

ConnectFailure classifyConnectError(int error)
{
    switch (error) {
    case WSAECONNREFUSED:
        return ConnectFailure::Refused;
    case WSAENETUNREACH:
    case WSAENETDOWN:
        return ConnectFailure::NetworkUnreachable;
    case WSAEHOSTUNREACH:
    // A timed-out connect counts as an unreachable host, as in the POSIX variant.
    case WSAETIMEDOUT:
        return ConnectFailure::HostUnreachable;
    case WSAEACCES:
        return ConnectFailure::NotAllowed;
    default:
        return ConnectFailure::Other;
    }
}

long sendBytes(SocketHandle socket, const char *data, std::size_t length)
{
    // Winsock takes an int length, so a larger buffer is capped at 2147483647 bytes. The caller
    // has to continue from the returned count, as with any partial send.
    return ::send(socket, data, int(length > 0x7fffffff ? 0x7fffffff : length), 0);
}

long receiveBytes(SocketHandle socket, char *data, std::size_t length)
{
    return ::recv(socket, data, int(length > 0x7fffffff ? 0x7fffffff : length), 0);
}

int pollSockets(PollEntry *entries, std::size_t count, int timeoutMs)
{
    return ::WSAPoll(entries, ULONG(count), timeoutMs);
}

void shutdownWrite(SocketHandle socket)
{
    ::shutdown(socket, SD_SEND);
}

#else

// POSIX sockets need no start-up; the empty function lets shared code call it on both platforms.
void ensureStarted() { }

void closeSocket(SocketHandle socket)
{
    if (socket != kInvalidSocket)
        ::close(socket);
}

bool setNonBlocking(SocketHandle socket)
{
    // The current flags are read first so that adding O_NONBLOCK leaves the others as they were.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

int lastError()
{
    // Later library calls may overwrite errno, so read it straight after the call that failed.
    return errno;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

bool isWouldBlock(int error)
{
    // POSIX allows the two codes to have different values, so both are tested.
    return error == EAGAIN || error == EWOULDBLOCK;
}
bool isInProgress(int error)
{
    return error == EINPROGRESS;
}
bool isInterrupted(int error)
{
    return error == EINTR;
}
bool isAddressInUse(int error)
{
    return error == EADDRINUSE;
}

ConnectFailure classifyConnectError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return ConnectFailure::Refused;
    case ENETUNREACH:
    case ENETDOWN:
        return ConnectFailure::NetworkUnreachable;
    case EHOSTUNREACH:
    case ETIMEDOUT:
        return ConnectFailure::HostUnreachable;
    case EACCES:
    // On Linux a local firewall rule can make connect fail with EPERM, so it is grouped with the
    // refused permission.
    case EPERM:
        return ConnectFailure::NotAllowed;
    default:
        return ConnectFailure::Other;
    }
}

long sendBytes(SocketHandle socket, const char *data, std::size_t length)
{
#ifdef MSG_NOSIGNAL
    // Without the flag, sending to a peer that has closed would raise SIGPIPE, which ends the
    // process by default; with it the call returns -1 and EPIPE.
    return ::send(socket, data, length, MSG_NOSIGNAL);
#else
    return ::send(socket, data, length, 0);
#endif
}

long receiveBytes(SocketHandle socket, char *data, std::size_t length)
{
    return ::recv(socket, data, length, 0);
}

int pollSockets(PollEntry *entries, std::size_t count, int timeoutMs)
{
    // A timeout of 0 returns at once, and a negative one waits until an entry is ready.
    return ::poll(entries, nfds_t(count), timeoutMs);
}

void shutdownWrite(SocketHandle socket)
{
    ::shutdown(socket, SHUT_WR);
}

#endif

SocketHandle openStreamSocket(int family)
{
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
    // Setting both flags at creation leaves no gap in which another thread could start a child
    // process that inherits the socket.
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
#else
    const SocketHandle socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (socket != kInvalidSocket)
        setNonBlocking(socket);
    return socket;
#endif
}

SocketHandle acceptClient(SocketHandle listener)
{
#if defined(SOCK_CLOEXEC) && defined(SOCK_NONBLOCK)
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so it is
    // requested here. The peer address is not collected.
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    const SocketHandle socket = ::accept(listener, nullptr, nullptr);
    if (socket != kInvalidSocket)
        setNonBlocking(socket);
    return socket;
#endif
}

// Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
// acknowledged.
void setNoDelay(SocketHandle socket)
{
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
}

int pendingError(SocketHandle socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it: a second call can return 0 after a failed connect, so keep
    // the first result. If the query itself fails, that error is returned instead.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0)
        return lastError();
    return error;
}

} // namespace net
