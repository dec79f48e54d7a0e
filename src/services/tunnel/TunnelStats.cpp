// SPDX-License-Identifier: MIT
#include "TunnelStats.h"

#include "services/core/JsonKinds.h"

// Turns a statistics object into a sample and byte counts into short texts. Eight members are
// checked but four are kept; the others only decide whether the sample is accepted. The helpers
// return nested optionals: an empty outer one rejects the whole sample, an empty inner one takes
// the default.
std::optional<TunnelStats> TunnelStats::fromJson(const QJsonObject &json)
{
    TunnelStats s;
    const auto up = JsonKinds::optionalInteger(json, "bytes_up");
    const auto down = JsonKinds::optionalInteger(json, "bytes_down");
    const auto streams = JsonKinds::optionalInteger(json, "active_streams");
    const auto count = JsonKinds::optionalInteger(json, "connection_count");
    const auto uptime = JsonKinds::optionalInteger(json, "uptime_seconds");
    const auto connected = JsonKinds::optionalBool(json, "connected");
    const auto killSwitch = JsonKinds::optionalBool(json, "kill_switch");
    const auto state = JsonKinds::optionalString(json, "conn_state");
    if (!up || !down || !streams || !count || !uptime || !connected || !killSwitch || !state)
        return std::nullopt;
    s.bytesUp = up->value_or(0);
    s.bytesDown = down->value_or(0);
    s.connected = connected->value_or(false);
    s.connState = state->value_or(QStringLiteral("disconnected"));
    return s;
}

// The unit is chosen before rounding: 1536 gives "1.5 KB", and 1048575 is still below the MB limit
// and gives "1024.0 KB". Negative counts are printed as plain bytes.
QString TunnelStats::formatBytes(qint64 bytes)
{
    constexpr double kib = 1024.0;
    constexpr double mib = 1048576.0;
    constexpr double gib = 1073741824.0;
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(bytes / kib, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(bytes / mib, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / gib, 'f', 2) + QStringLiteral(" GB");
}
