// SPDX-License-Identifier: MIT
#include "ProxySession.h"

#include <cstring>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRelayBufferSize = 256 * 1024;
constexpr std::size_t kHandshakeReadSize = 4096;
// Bounds the work done for one busy connection before the others get a turn.
constexpr int kMaxRoundsPerWakeup = 8;

constexpr auto kHandshakeTimeout = 15s;
constexpr auto kResolveTimeout = 15s;
constexpr auto kConnectTimeout = 10s;
constexpr auto kLingerTimeout = 2s;

socks::Reply replyForConnectError(int error)
{
    switch (net::classifyConnectError(error)) {
    case net::ConnectFailure::Refused:
        return socks::Reply::ConnectionRefused;
    case net::ConnectFailure::NetworkUnreachable:
        return socks::Reply::NetworkUnreachable;
    case net::ConnectFailure::HostUnreachable:
        return socks::Reply::HostUnreachable;
    case net::ConnectFailure::NotAllowed:
        return socks::Reply::NotAllowed;
    case net::ConnectFailure::Other:
        break;
    }
    return socks::Reply::GeneralFailure;
}

std::optional<AsyncResolver::Address> numericAddress(const std::string &host, std::uint16_t port)
{
    AsyncResolver::Address address;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
        return address;
    }
    // The IPv6 attempt starts from zeroed storage again, so the fields not set below stay zero.
    address = {};
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address.storage);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

bool isMeasurementAddress(const AsyncResolver::Address &address)
{
    if (address.storage.ss_family != AF_INET)
        return false;
    in_addr measurement{};
    inet_pton(AF_INET, MeasurementSession::kAddress, &measurement);
    return reinterpret_cast<const sockaddr_in *>(&address.storage)->sin_addr.s_addr == measurement.s_addr;
}

bool isTransient(int error)
{
    return net::isWouldBlock(error) || net::isInterrupted(error);
}

} // namespace

// Leaves sourceEnded and sinkShut alone, so it prepares a buffer for its first use and does not
// make a used one fresh.
void ProxySession::RelayBuffer::allocate(std::size_t size)
{
    bytes = std::make_unique<char[]>(size);
    capacity = size;
    begin = end = 0;
}

ProxySession::ProxySession(net::SocketHandle client, std::uint64_t ticket, TrafficCounters &counters,
                           AsyncResolver &resolver, Clock::time_point now)
    : m_client(client), m_ticket(ticket), m_counters(counters), m_resolver(resolver),
      m_deadline(now + kHandshakeTimeout)
{
    m_counters.activeStreams.fetch_add(1, std::memory_order_relaxed);
}

// The one place where the client socket is closed, so fail() only has to mark the session. The
// decrement pairs with the constructor's increment.
ProxySession::~ProxySession()
{
    net::closeSocket(m_client);
    net::closeSocket(m_upstream);
    m_counters.activeStreams.fetch_sub(1, std::memory_order_relaxed);
}

// The events asked for must match what the state's handler can act on. poll() reports a condition
// for as long as it lasts, so asking for one that the handler ignores would make the loop spin.
void ProxySession::addPollEntries(std::vector<net::PollEntry> &entries)
{
    m_clientEntry = m_upstreamEntry = SIZE_MAX;
    // An unsent handshake answer needs a writable client in every state that polls, even while a
    // lookup or a connect is still running.
    short clientEvents = m_reply.empty() ? 0 : POLLOUT;
    short upstreamEvents = 0;
    switch (m_state) {
    case State::Greeting:
    case State::Request:
        clientEvents |= POLLIN;
        break;
    case State::Resolving:
        break;
    case State::Connecting:
        upstreamEvents = POLLOUT;
        break;
    case State::Relaying:
        // Reading waits until the buffer is empty, as in pump(). A slow destination thus stops the
        // reads from the client, and TCP pushes back on the sender instead of memory growing here.
        if (!m_up.hasPending() && !m_up.sourceEnded)
            clientEvents |= POLLIN;
        if (m_down.hasPending())
            clientEvents |= POLLOUT;
        // While part of the SOCKS reply is unsent, relay() does not read from the destination, so
        // its readable data must not wake the loop.
        if (m_reply.empty() && !m_down.hasPending() && !m_down.sourceEnded)
            upstreamEvents |= POLLIN;
        if (m_up.hasPending())
            upstreamEvents |= POLLOUT;
        break;
    case State::Measuring:
        if (!m_up.sourceEnded)
            clientEvents |= POLLIN;
        if (!m_measurement->pendingOutput().empty())
            clientEvents |= POLLOUT;
        break;
    case State::Closing:
        clientEvents |= POLLIN;
        break;
    case State::Finished:
        return;
    }
    // A socket with nothing to wait for stays out of the set: otherwise a
    // peer's hang-up would be reported on every round while we wait on the
    // other side.
    if (clientEvents != 0) {
        m_clientEntry = entries.size();
        entries.push_back({m_client, clientEvents, 0});
    }
    if (upstreamEvents != 0) {
        m_upstreamEntry = entries.size();
        entries.push_back({m_upstream, upstreamEvents, 0});
    }
}

// Runs one wake-up in a fixed order: flush the pending answer, let the current state act on its
// events, then apply the timer if that step did not replace it. The entries must be the same
// vector that addPollEntries() filled, because the stored indices point into it.
void ProxySession::handleEvents(const std::vector<net::PollEntry> &entries, Clock::time_point now)
{
    const short clientEvents = m_clientEntry != SIZE_MAX ? entries[m_clientEntry].revents : short(0);
    const short upstreamEvents = m_upstreamEntry != SIZE_MAX ? entries[m_upstreamEntry].revents : short(0);
    // The indices hold for one wait only. Clearing them keeps a later call from reading a slot
    // that belongs to another socket by then.
    m_clientEntry = m_upstreamEntry = SIZE_MAX;
    const bool activity = clientEvents != 0 || upstreamEvents != 0;
    // Read before the state acts, so that the check at the end can tell whether the step has set a
    // new deadline.
    const auto due = deadline();
    const bool expired = due && now >= *due;

    if (clientEvents != 0 && !m_reply.empty() && !flushReply()) {
        fail();
        return;
    }
    switch (m_state) {
    case State::Greeting:
    case State::Request:
        if (clientEvents != 0)
            readHandshake(now);
        break;
    case State::Connecting:
        if (upstreamEvents != 0)
            checkConnect(now);
        break;
    case State::Relaying:
        if (activity)
            relay();
        break;
    case State::Measuring:
        if (activity || expired)
            measure(now);
        return; // the measurement keeps its own time
    case State::Closing:
        if (clientEvents != 0)
            lingerBeforeClose();
        break;
    case State::Resolving:
    case State::Finished:
        break;
    }

    // An expired timer counts only if it is still the current one. If the request arrives in the
    // same wake-up in which the 15 s handshake limit runs out, dispatch() has already set a new
    // connect or resolve deadline, and the session lives on. Moving to the next candidate keeps
    // the old deadline, so there the expiry still applies.
    if (!expired || m_state == State::Finished || m_state == State::Relaying || deadline() != due)
        return;
    // In these two states the client has a complete request outstanding and is owed a reply.
    // Before that, or when lingering has run out, the session just ends.
    if (m_state == State::Resolving || m_state == State::Connecting)
        refuse(socks::Reply::HostUnreachable);
    else
        fail();
}

void ProxySession::readHandshake(Clock::time_point now)
{
    char buffer[kHandshakeReadSize];
    const long received = net::receiveBytes(m_client, buffer, sizeof buffer);
    if (received > 0) {
        m_inbound.append(buffer, std::size_t(received));
        advanceHandshake(now);
    } else if (received == 0 || !isTransient(net::lastError())) {
        fail();
    }
}

// Works on whatever has accumulated in m_inbound, so messages may arrive split or joined. After a
// complete greeting it goes straight on to the request, because a client may send both at once and
// no further read event would come for bytes already taken in.
void ProxySession::advanceHandshake(Clock::time_point now)
{
    if (m_state == State::Greeting) {
        const socks::Greeting greeting = socks::parseGreeting(m_inbound);
        if (greeting.status == socks::ParseStatus::Incomplete)
            return;
        if (greeting.status == socks::ParseStatus::Invalid) {
            fail();
            return;
        }
        m_inbound.erase(0, greeting.consumed);
        if (!greeting.offersNoAuthentication) {
            m_reply += socks::methodSelection(socks::kNoAcceptableMethod);
            lingerBeforeClose();
            return;
        }
        // Only queued here. If the request is already complete, this answer goes out together with
        // or ahead of the reply that follows it in m_reply; otherwise the incomplete branch below
        // sends it, as the client may be waiting for it before sending its request.
        m_reply += socks::methodSelection(socks::kNoAuthentication);
        m_state = State::Request;
    }

    const socks::Request request = socks::parseRequest(m_inbound);
    if (request.status == socks::ParseStatus::Incomplete) {
        if (!flushReply())
            fail();
        return;
    }
    if (request.status == socks::ParseStatus::Invalid) {
        fail();
        return;
    }
    if (request.refusal != socks::Reply::Succeeded) {
        refuse(request.refusal);
        return;
    }
    // What remains after the request is the client's first payload; startRelay() or
    // startMeasurement() passes it on.
    m_inbound.erase(0, request.consumed);
    dispatch(request, now);
}

// Picks one of three routes: the measurement service, a direct connect for a literal address, or a
// lookup for a name. The measurement address is tested first, so no outgoing connection is made
// for it, and a port without a measurement kind is refused as a closed port would be.
void ProxySession::dispatch(const socks::Request &request, Clock::time_point now)
{
    const auto numeric = numericAddress(request.host, request.port);
    if (numeric && isMeasurementAddress(*numeric)) {
        if (const auto kind = MeasurementSession::kindForPort(request.port))
            startMeasurement(*kind, request.port, now);
        else
            refuse(socks::Reply::ConnectionRefused);
        return;
    }
    if (numeric) {
        m_candidates = {*numeric};
        m_deadline = now + kConnectTimeout;
        connectNextCandidate(now);
        return;
    }
    m_state = State::Resolving;
    m_deadline = now + kResolveTimeout;
    // The resolver gets the ticket, not a pointer, so an answer may arrive after this session is
    // gone. The flush below sends the method selection now instead of holding it back for the
    // length of the lookup.
    m_resolver.submit(m_ticket, request.host, request.port);
    if (!flushReply())
        fail();
}

void ProxySession::handleResolved(const std::vector<AsyncResolver::Address> &addresses, Clock::time_point now)
{
    // A lookup that outlasts its deadline has already been refused, so its late answer finds
    // another state and is dropped.
    if (m_state != State::Resolving)
        return;
    if (addresses.empty()) {
        refuse(socks::Reply::HostUnreachable);
        return;
    }
    m_candidates = addresses;
    m_nextCandidate = 0;
    // One limit for the whole list: with three addresses, all three attempts share these 10
    // seconds.
    m_deadline = now + kConnectTimeout;
    connectNextCandidate(now);
}

// Tries addresses in order until one connects or is under way. The index moves on before the
// attempt, so a later call from checkConnect() resumes with the next address. When the list runs
// out, the client is told the reason of the last failure.
void ProxySession::connectNextCandidate(Clock::time_point)
{
    while (m_nextCandidate < m_candidates.size()) {
        const AsyncResolver::Address &address = m_candidates[m_nextCandidate++];
        const net::SocketHandle socket = net::openStreamSocket(address.storage.ss_family);
        if (socket == net::kInvalidSocket) {
            m_lastConnectError = net::lastError();
            continue;
        }
        net::setNoDelay(socket);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address.storage), address.length) == 0) {
            m_upstream = socket;
            startRelay();
            return;
        }
        // Saved before the socket is closed, since closing may overwrite the thread's last error.
        const int error = net::lastError();
        if (net::isInProgress(error)) {
            m_upstream = socket;
            m_state = State::Connecting;
            if (!flushReply())
                fail();
            return;
        }
        net::closeSocket(socket);
        m_lastConnectError = error;
    }
    refuse(replyForConnectError(m_lastConnectError));
}

// A non-blocking connect reports both success and failure as an event on the socket; the pending
// error tells them apart.
void ProxySession::checkConnect(Clock::time_point now)
{
    const int error = net::pendingError(m_upstream);
    if (error == 0) {
        startRelay();
        return;
    }
    net::closeSocket(m_upstream);
    // Without this reset the handle just closed would be closed again by refuse() or the
    // destructor, and by then its number might belong to another connection.
    m_upstream = net::kInvalidSocket;
    m_lastConnectError = error;
    connectNextCandidate(now);
}

void ProxySession::startRelay()
{
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    const bool known = ::getsockname(m_upstream, reinterpret_cast<sockaddr *>(&bound), &length) == 0;
    m_reply += socks::reply(socks::Reply::Succeeded, known ? reinterpret_cast<const sockaddr *>(&bound) : nullptr);

    m_up.allocate(kRelayBufferSize);
    m_down.allocate(kRelayBufferSize);
    // Bytes the client sent right behind its request belong to the stream.
    std::memcpy(m_up.bytes.get(), m_inbound.data(), m_inbound.size());
    m_up.end = m_inbound.size();
    m_inbound.clear();
    m_state = State::Relaying;
    m_deadline.reset();
    relay();
}

// The upward direction may move while the reply is still partly unsent, but nothing from the
// destination is sent until the reply is out, or its bytes would land inside the SOCKS message.
// The session is over only when both directions have been shut, so a half-closed connection keeps
// working the other way.
void ProxySession::relay()
{
    if (!flushReply() || pump(m_client, m_upstream, m_up, m_counters.bytesUp) == PumpResult::Failed) {
        fail();
        return;
    }
    if (m_reply.empty() && pump(m_upstream, m_client, m_down, m_counters.bytesDown) == PumpResult::Failed) {
        fail();
        return;
    }
    if (m_up.sinkShut && m_down.sinkShut)
        m_state = State::Finished;
}

// Moves one direction by alternating a read into the empty buffer with a send. At 8 rounds of 256
// KiB, a call moves at most 2 MiB before other sessions get their turn. A transient error returns
// Ok and leaves the rest to the next wake-up.
ProxySession::PumpResult ProxySession::pump(net::SocketHandle source, net::SocketHandle sink, RelayBuffer &buffer,
                                            std::atomic<std::uint64_t> &counter)
{
    for (int round = 0; round < kMaxRoundsPerWakeup; ++round) {
        if (!buffer.hasPending() && !buffer.sourceEnded) {
            const long received = net::receiveBytes(source, buffer.bytes.get(), buffer.capacity);
            if (received > 0) {
                buffer.begin = 0;
                buffer.end = std::size_t(received);
            } else if (received == 0) {
                buffer.sourceEnded = true;
            } else if (!isTransient(net::lastError())) {
                return PumpResult::Failed;
            }
        }
        if (!buffer.hasPending())
            break;
        const long sent = net::sendBytes(sink, buffer.bytes.get() + buffer.begin, buffer.end - buffer.begin);
        if (sent < 0) {
            if (isTransient(net::lastError()))
                break;
            return PumpResult::Failed;
        }
        // After a send of 100 of 300 bytes, begin is 100 and 200 stay pending; addPollEntries()
        // then waits for the sink to be writable.
        buffer.begin += std::size_t(sent);
        counter.fetch_add(std::uint64_t(sent), std::memory_order_relaxed);
        if (buffer.hasPending())
            break; // the sink is full; wait until it drains
    }
    // The end of the source is passed on only after its last buffered byte was sent. sinkShut
    // keeps the shutdown from being repeated on later calls.
    if (buffer.sourceEnded && !buffer.hasPending() && !buffer.sinkShut) {
        net::shutdownWrite(sink);
        buffer.sinkShut = true;
    }
    return PumpResult::Ok;
}

void ProxySession::startMeasurement(MeasurementSession::Kind kind, std::uint16_t port, Clock::time_point now)
{
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    inet_pton(AF_INET, MeasurementSession::kAddress, &bound.sin_addr);
    m_reply += socks::reply(socks::Reply::Succeeded, reinterpret_cast<const sockaddr *>(&bound));

    m_measurement = std::make_unique<MeasurementSession>(kind, now);
    m_up.allocate(kRelayBufferSize);
    m_state = State::Measuring;
    m_deadline.reset();
    if (!m_inbound.empty()) {
        m_counters.bytesUp.fetch_add(m_inbound.size(), std::memory_order_relaxed);
        m_measurement->consume(m_inbound, now);
        m_inbound.clear();
    }
    measure(now);
}

// Reads first, then advances the measurement's clock, then sends, so output caused by fresh input
// or by the passing of time leaves in the same call. It also runs on expiry alone, without socket
// events.
void ProxySession::measure(Clock::time_point now)
{
    if (!flushReply()) {
        fail();
        return;
    }
    for (int round = 0; round < kMaxRoundsPerWakeup && !m_up.sourceEnded; ++round) {
        const long received = net::receiveBytes(m_client, m_up.bytes.get(), m_up.capacity);
        if (received > 0) {
            m_counters.bytesUp.fetch_add(std::uint64_t(received), std::memory_order_relaxed);
            m_measurement->consume(std::string_view(m_up.bytes.get(), std::size_t(received)), now);
        } else if (received == 0) {
            m_up.sourceEnded = true;
            m_measurement->clientFinishedSending(now);
        } else if (isTransient(net::lastError())) {
            break;
        } else {
            fail();
            return;
        }
    }
    m_measurement->advanceTime(now);

    // Output is held back until the SOCKS reply is gone. A short send means the socket is full and
    // ends the loop early.
    for (int round = 0; round < kMaxRoundsPerWakeup && m_reply.empty(); ++round) {
        const std::string_view output = m_measurement->pendingOutput();
        if (output.empty())
            break;
        const long sent = net::sendBytes(m_client, output.data(), output.size());
        if (sent < 0) {
            if (isTransient(net::lastError()))
                break;
            fail();
            return;
        }
        m_measurement->markSent(std::size_t(sent));
        m_counters.bytesDown.fetch_add(std::uint64_t(sent), std::memory_order_relaxed);
        if (std::size_t(sent) < output.size())
            break;
    }
    // All three conditions matter: a finished measurement can still have output or reply bytes
    // that the client has not been sent.
    if (m_measurement->finished() && m_measurement->pendingOutput().empty() && m_reply.empty())
        lingerBeforeClose();
}

// Appends to m_reply, so a method selection not yet sent still goes out first. The lingering close
// then gives the client time to read the code.
void ProxySession::refuse(socks::Reply reply)
{
    net::closeSocket(m_upstream);
    m_upstream = net::kInvalidSocket;
    m_reply += socks::reply(reply);
    lingerBeforeClose();
}

// Sends what is left of the answer, half-closes, and reads the client's
// remaining bytes until it closes too: closing with unread input would reset
// the connection and could destroy the answer before the client reads it.
void ProxySession::lingerBeforeClose()
{
    // The handler runs again on each client event; setting the deadline only on entry keeps a
    // client that goes on sending from stretching the 2 seconds.
    if (m_state != State::Closing) {
        m_state = State::Closing;
        m_deadline = Clock::now() + kLingerTimeout;
    }
    if (!flushReply()) {
        fail();
        return;
    }
    if (!m_reply.empty())
        return;
    if (!m_replyShut) {
        net::shutdownWrite(m_client);
        m_replyShut = true;
    }
    char discard[kHandshakeReadSize];
    for (int round = 0; round < kMaxRoundsPerWakeup; ++round) {
        const long received = net::receiveBytes(m_client, discard, sizeof discard);
        if (received > 0)
            continue;
        if (received < 0 && isTransient(net::lastError()))
            return;
        // Also the normal end: zero bytes means the client has closed its side, so nothing is left
        // that could reset the connection.
        fail();
        return;
    }
}

// Marks the end, whether after an error or a normal close. The listener's loop removes finished
// sessions once all have been handled, so methods further up the call stack may still touch
// members.
void ProxySession::fail()
{
    m_state = State::Finished;
}

// True means the connection still works, not that everything was sent. Callers that need the
// answer gone must also check that m_reply is empty.
bool ProxySession::flushReply()
{
    while (!m_reply.empty()) {
        const long sent = net::sendBytes(m_client, m_reply.data(), m_reply.size());
        if (sent < 0)
            return isTransient(net::lastError());
        m_reply.erase(0, std::size_t(sent));
    }
    return true;
}

// The measurement supplies its own time while it runs. An empty result means the loop need not
// wake for this session.
std::optional<ProxySession::Clock::time_point> ProxySession::deadline() const
{
    if (m_state == State::Measuring)
        return m_measurement->deadline();
    return m_deadline;
}
