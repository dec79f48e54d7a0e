// SPDX-License-Identifier: MIT
// The in-tunnel measurement service behind 198.18.0.1, one object per
// connection: port 1 streams bytes for download, port 2 counts uploaded bytes
// and acknowledges them, port 3 echoes latency probes. Pure byte logic; the
// proxy session does the socket work.
//
// Every connection starts with a 4-byte mode header: 1, n, 0, 0, where n (1 to
// 30) is the length of the measurement in seconds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class MeasurementSession {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind : std::uint16_t { Download = 1, Upload = 2, Latency = 3 };

    static constexpr const char *kAddress = "198.18.0.1";
    static std::optional<Kind> kindForPort(std::uint16_t port);

    MeasurementSession(Kind kind, Clock::time_point now);

    void consume(std::string_view bytes, Clock::time_point now);
    void clientFinishedSending(Clock::time_point now);
    void advanceTime(Clock::time_point now);

    // Bytes waiting for the client; markSent() takes them off.
    std::string_view pendingOutput() const;
    void markSent(std::size_t count);

    std::optional<Clock::time_point> deadline() const;
    // Close once the pending output is gone.
    bool finished() const { return m_finished; }

private:
    void readHeader(std::string_view &bytes, Clock::time_point now);
    void echoProbes(std::string_view bytes);
    void acknowledgeUpload();

    static constexpr std::size_t kHeaderSize = 4;
    static constexpr std::size_t kProbeSize = 8;

    Kind m_kind;
    Clock::time_point m_created;
    std::optional<Clock::time_point> m_headerTime;
    std::chrono::seconds m_duration{1};
    std::string m_partial; // header or probe bytes not yet complete
    std::string m_output;  // probe echoes and the upload acknowledgement
    std::size_t m_streamOffset = 0;
    bool m_streaming = false;
    bool m_acknowledged = false;
    bool m_clientDone = false;
    bool m_finished = false;
    std::uint64_t m_uploaded = 0;
};
