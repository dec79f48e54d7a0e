// SPDX-License-Identifier: MIT
// The few socket primitives that differ between POSIX and Winsock, so the rest
// of the core is written once.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace net {

#ifdef _WIN32
using SocketHandle = SOCKET;
using PollEntry = WSAPOLLFD;
inline constexpr SocketHandle kInvalidSocket = INVALID_SOCKET;
#else
using SocketHandle = int;
using PollEntry = pollfd;
inline constexpr SocketHandle kInvalidSocket = -1;
#endif

// Makes sure the socket layer is usable (Winsock needs a start-up call).
void ensureStarted();

// A non-blocking TCP socket that child processes do not inherit.
SocketHandle openStreamSocket(int family);
// Accepts one pending client as a non-blocking socket; kInvalidSocket when
// none is waiting (or on error, see lastError()).
SocketHandle acceptClient(SocketHandle listener);

void closeSocket(SocketHandle socket);
bool setNonBlocking(SocketHandle socket);
void setNoDelay(SocketHandle socket);

// Last socket error of the calling thread, and its text.
int lastError();
std::string errorText(int error);

bool isWouldBlock(int error);
bool isInProgress(int error);
bool isInterrupted(int error);
bool isAddressInUse(int error);

// send()/recv() without SIGPIPE; return the byte count, or -1 with lastError().
long sendBytes(SocketHandle socket, const char *data, std::size_t length);
long receiveBytes(SocketHandle socket, char *data, std::size_t length);

int pollSockets(PollEntry *entries, std::size_t count, int timeoutMs);

// Half-close: no more data from us, the peer sees end of stream.
void shutdownWrite(SocketHandle socket);

// The pending error of a non-blocking connect (0 once connected).
int pendingError(SocketHandle socket);

enum class ConnectFailure { Refused, NetworkUnreachable, HostUnreachable, NotAllowed, Other };
ConnectFailure classifyConnectError(int error);

} // namespace net
