// SPDX-License-Identifier: MIT
// The core's diagnostic log file, read back by the client's log viewer and
// attached to support tickets. Never give it a secret.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The file is capped: a line that would take it past the size limit first
// moves it to "halvex.log.1" (replacing the one before), so the log keeps
// between one and two limits' worth of recent lines.
class DiagnosticLog {
public:
    static constexpr std::uintmax_t DefaultMaxBytes = 2 * 1024 * 1024;

    explicit DiagnosticLog(std::uintmax_t maxBytes = DefaultMaxBytes) : m_maxBytes(maxBytes) { }

    // $LOCALAPPDATA/halvex/halvex.log when LOCALAPPDATA is set and non-empty,
    // else $XDG_DATA_HOME/halvex/halvex.log (default ~/.local/share). Read at
    // every call, so the location follows the environment of the moment.
    static std::string filePath();

    // Appends one timestamped line; control characters in the message are
    // escaped so that no caller-supplied text can forge extra lines.
    void write(std::string_view message);

private:
    void rotateIfFull(const std::string &path, std::size_t adding);

    const std::uintmax_t m_maxBytes;
    std::mutex m_mutex;
};
