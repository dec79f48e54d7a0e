// SPDX-License-Identifier: MIT
#include "ConnectionProbe.h"

#include "AsyncResolver.h"
#include "HostPort.h"
#include "JsonValue.h"
#include "NetCompat.h"

#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

std::string failure(const std::string &error)
{
    JsonValue result(JsonValue::Object{});
    result.insert("latency_ms", -1);
    result.insert("error", error);
    return result.dump();
}

// Opens one connection within the deadline; returns 0 or the socket error.
int connectBefore(const AsyncResolver::Address &address, Clock::time_point deadline)
{
    const net::SocketHandle socket = net::openStreamSocket(address.storage.ss_family);
    if (socket == net::kInvalidSocket)
        return net::lastError();
    int error = 0;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address.storage), address.length) != 0) {
        error = net::lastError();
        if (net::isInProgress(error)) {
            error = 0;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    error = -1;
                    break;
                }
                net::PollEntry entry{};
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

} // namespace

std::string ConnectionProbe::measure(std::string_view server) const
{
    net::ensureStarted();
    std::string why;
    const auto target = HostPort::parse(server, HostPort::PortRule::NonZero, &why);
    if (!target)
        return failure(why);

    const auto start = Clock::now();
    // The name lookup counts against the same time-out as the connect.
    const auto resolved = AsyncResolver::resolveWithin(target->host, target->port, m_timeout);
    if (!resolved)
        return failure("resolving " + target->host + " timed out");
    if (resolved->empty())
        return failure("cannot resolve " + target->host);

    const auto deadline = start + m_timeout;
    int lastError = 0;
    for (const AsyncResolver::Address &address : *resolved) {
        const auto attemptStart = Clock::now();
        lastError = connectBefore(address, deadline);
        if (lastError == 0) {
            const auto latency =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - attemptStart).count();
            JsonValue result(JsonValue::Object{});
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
