// SPDX-License-Identifier: MIT
#include "ConnectionProbe.h"

#include "HostPort.h"
#include "JsonValue.h"
#include "NetCompat.h"

#include <cstdint>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::string failure(const std::string &error)
{
    JsonValue result(JsonValue::Object {});
    result.insert("latency_ms", -1);
    result.insert("error", error);
    return result.dump();
}

// Opens one connection within the deadline; returns 0 or the socket error.
int connectBefore(const addrinfo &address, Clock::time_point deadline)
{
    const net::SocketHandle socket = net::openStreamSocket(address.ai_family);
    if (socket == net::kInvalidSocket)
        return net::lastError();
    int error = 0;
    if (::connect(socket, address.ai_addr, socklen_t(address.ai_addrlen)) != 0) {
        error = net::lastError();
        if (net::isInProgress(error)) {
            error = 0;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    error = -1;
                    break;
                }
                net::PollEntry entry {};
                entry.fd = socket;
                entry.events = POLLOUT;
                const int ready = net::pollSockets(&entry, 1, int(left.count()));
                if (ready < 0 && net::isInterrupted(net::lastError()))
                    continue;
                if (ready > 0)
                    error = net::pendingError(socket);
                else
                    error = ready == 0 ? -1 : net::lastError();
                break;
            }
        }
    }
    net::closeSocket(socket);
    return error;
}

std::string resolveErrorText(int code)
{
#ifdef _WIN32
    return net::errorText(code);
#else
    return gai_strerror(code);
#endif
}

} // namespace

std::string ConnectionProbe::measure(std::string_view server) const
{
    net::ensureStarted();
    std::string why;
    const auto target = HostPort::parse(server, HostPort::PortRule::NonZero, &why);
    if (!target)
        return failure(why);

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int resolved = ::getaddrinfo(target->host.c_str(), std::to_string(target->port).c_str(), &hints, &found);
    if (resolved != 0 || !found)
        return failure("cannot resolve " + target->host + ": " + resolveErrorText(resolved));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    const auto start = Clock::now();
    const auto deadline = start + m_timeout;
    int lastError = 0;
    for (const addrinfo *address = found; address; address = address->ai_next) {
        const auto attemptStart = Clock::now();
        lastError = connectBefore(*address, deadline);
        if (lastError == 0) {
            const auto latency =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - attemptStart).count();
            JsonValue result(JsonValue::Object {});
            result.insert("latency_ms", std::int64_t(latency));
            return result.dump();
        }
        if (lastError == -1)
            break;
    }
    if (lastError == -1)
        return failure("connection to " + target->toString() + " timed out after "
                       + std::to_string(m_timeout.count() / 1000) + " s");
    return failure("connection to " + target->toString() + " failed: " + net::errorText(lastError));
}
