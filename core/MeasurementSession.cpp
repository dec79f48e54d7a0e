// SPDX-License-Identifier: MIT
#include "MeasurementSession.h"

#include <algorithm>
#include <array>

namespace {

using namespace std::chrono_literals;

// A connection that never sends its header, or outstays its measurement by
// this much, is closed.
constexpr auto kHeaderTimeout = 10s;
constexpr auto kGraceAfterMeasurement = 30s;

// m_streamOffset wraps at this size, so the stream runs from the end of the block straight back to
// its start.
constexpr std::size_t kStreamBlockSize = 256 * 1024;

// The download payload: one block of fixed pseudo-random bytes, sent over and
// over straight from this table (no copy, nothing that compresses).
const std::array<char, kStreamBlockSize> &streamBlock()
{
    // Filled on the first call and kept for the life of the process, so the views pendingOutput()
    // hands out stay valid and all downloads share one block.
    static const auto block = [] {
        std::array<char, kStreamBlockSize> bytes{};
        // The xorshift steps below need a non-zero start, since a zero state would stay zero and
        // yield only zero bytes.
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (char &byte : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = char(state >> 24);
        }
        return bytes;
    }();
    return block;
}

} // namespace

// Maps a port to its measurement; any port other than 1 to 3 gives nullopt, so no session kind
// exists for it.
std::optional<MeasurementSession::Kind> MeasurementSession::kindForPort(std::uint16_t port)
{
    switch (port) {
    case 1:
        return Kind::Download;
    case 2:
        return Kind::Upload;
    case 3:
        return Kind::Latency;
    default:
        return std::nullopt;
    }
}

MeasurementSession::MeasurementSession(Kind kind, Clock::time_point now) : m_kind(kind), m_created(now) { }

// The header may arrive in pieces or together with payload. readHeader() strips its own bytes from
// the view, and whatever is left goes on to the switch: an upload whose first chunk has 10 bytes
// counts 6 of them.
void MeasurementSession::consume(std::string_view bytes, Clock::time_point now)
{
    if (m_finished)
        return;
    if (!m_headerTime) {
        readHeader(bytes, now);
        // Still unset when the header is incomplete and also when it was rejected, so no payload
        // is handled in either case.
        if (!m_headerTime)
            return;
    }
    switch (m_kind) {
    case Kind::Latency:
        echoProbes(bytes);
        break;
    case Kind::Upload:
        // The total is already in the output once acknowledged, so later bytes no longer change
        // it.
        if (!m_acknowledged)
            m_uploaded += bytes.size();
        break;
    case Kind::Download:
        break; // the client has nothing to say while it downloads
    }
}

void MeasurementSession::readHeader(std::string_view &bytes, Clock::time_point now)
{
    // Takes no more than the header still lacks: with 3 bytes held and 10 arriving it takes 1 and
    // leaves 9 for the caller.
    const std::size_t take = std::min(kHeaderSize - m_partial.size(), bytes.size());
    m_partial.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (m_partial.size() < kHeaderSize)
        return;
    if (static_cast<unsigned char>(m_partial[0]) != 1) {
        m_finished = true; // not a measurement client
        return;
    }
    // The cast keeps large bytes positive: 200 becomes 30 rather than a negative number that would
    // clamp to 1. A zero becomes 1.
    const int seconds = std::clamp(int(static_cast<unsigned char>(m_partial[1])), 1, 30);
    m_duration = std::chrono::seconds(seconds);
    m_headerTime = now;
    // echoProbes() collects its incomplete probes in the same buffer, so the header must not stay
    // in it.
    m_partial.clear();
    m_streaming = m_kind == Kind::Download;
}

void MeasurementSession::echoProbes(std::string_view bytes)
{
    m_partial.append(bytes);
    // Rounds down to complete probes: 3 bytes held plus 15 new make 18, of which 16 are echoed and
    // 2 wait for the next call.
    const std::size_t whole = m_partial.size() / kProbeSize * kProbeSize;
    m_output.append(m_partial, 0, whole);
    m_partial.erase(0, whole);
}

void MeasurementSession::acknowledgeUpload()
{
    // Both the end of the measurement and the client's end of stream lead here; the first one
    // fixes the total.
    if (m_acknowledged)
        return;
    m_acknowledged = true;
    // Eight bytes, most significant first: a total of 258 is sent as 0 0 0 0 0 0 1 2.
    for (int shift = 56; shift >= 0; shift -= 8)
        m_output.push_back(char((m_uploaded >> shift) & 0xFF));
}

// A half-close ends a latency session and any session without a header. An upload is acknowledged
// at once, while a running download goes on, because its client may close its sending side and
// still read.
void MeasurementSession::clientFinishedSending(Clock::time_point now)
{
    m_clientDone = true;
    if (m_kind == Kind::Upload && m_headerTime)
        acknowledgeUpload();
    else if (m_kind != Kind::Download || !m_headerTime)
        m_finished = true;
    // With m_clientDone set, this call also finishes an upload that has just been acknowledged.
    advanceTime(now);
}

void MeasurementSession::advanceTime(Clock::time_point now)
{
    if (m_finished)
        return;
    if (!m_headerTime) {
        if (now - m_created >= kHeaderTimeout)
            m_finished = true;
        return;
    }
    const auto elapsed = now - *m_headerTime;
    if (m_kind == Kind::Download && elapsed >= m_duration)
        m_streaming = false;
    // Runs before the finishing checks below, so one call can both acknowledge and finish. If the
    // client stays connected, a 10 second upload is acknowledged at 10 s and finished at 40 s.
    if (m_kind == Kind::Upload && elapsed >= m_duration)
        acknowledgeUpload();
    if (elapsed >= m_duration + kGraceAfterMeasurement)
        m_finished = true;
    // A finished download, and an acknowledged upload whose client has gone,
    // have nothing more to say.
    if ((m_kind == Kind::Download && !m_streaming) || (m_kind == Kind::Upload && m_acknowledged && m_clientDone))
        m_finished = true;
}

// The view points into m_output or the shared block, so it must be used before a call that changes
// m_output.
std::string_view MeasurementSession::pendingOutput() const
{
    if (!m_output.empty())
        return m_output;
    if (m_streaming) {
        const auto &block = streamBlock();
        return std::string_view(block.data() + m_streamOffset, block.size() - m_streamOffset);
    }
    return {};
}

// Chooses its source in the same order as pendingOutput(); count must be at most the length of the
// view that call returned.
void MeasurementSession::markSent(std::size_t count)
{
    if (!m_output.empty()) {
        m_output.erase(0, count);
        return;
    }
    if (m_streaming)
        m_streamOffset = (m_streamOffset + count) % kStreamBlockSize;
}

// The next moment at which advanceTime() has something to do: header timeout, end of the
// measurement, or end of the grace period. A finished session has none.
std::optional<MeasurementSession::Clock::time_point> MeasurementSession::deadline() const
{
    if (m_finished)
        return std::nullopt;
    if (!m_headerTime)
        return m_created + kHeaderTimeout;
    const auto measurementEnd = *m_headerTime + m_duration;
    const bool measuring = (m_kind == Kind::Download && m_streaming) || (m_kind == Kind::Upload && !m_acknowledged);
    return measuring ? measurementEnd : measurementEnd + kGraceAfterMeasurement;
}
