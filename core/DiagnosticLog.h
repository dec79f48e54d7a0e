// SPDX-License-Identifier: MIT
// The core's diagnostic log file, read back by the client's log viewer and
// attached to support tickets. Never give it a secret.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

class DiagnosticLog
{
public:
    // $LOCALAPPDATA/halvex/halvex.log when LOCALAPPDATA is set and non-empty,
    // else $XDG_DATA_HOME/halvex/halvex.log (default ~/.local/share). Read at
    // every call, so the location follows the environment of the moment.
    static std::string filePath();

    // Appends one timestamped line; control characters in the message are
    // escaped so that no caller-supplied text can forge extra lines.
    void write(std::string_view message);

private:
    std::mutex m_mutex;
};
