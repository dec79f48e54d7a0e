// SPDX-License-Identifier: MIT
// The core's JSON answers as the client decodes them: a statistics sample
// (HalvexGetStats) and a connection test result (HalvexTestConnection). The
// first byte picks which; the rest is the core's text.
#include "services/core/HalvexBridge.h"
#include "services/tunnel/TunnelStats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A test that reports no failure reports the latency the core measured.
void checkConnectionTest(const QString &text)
{
    const ConnectionTestResult result = HalvexBridge::decodeConnectionTest(text);
    if (!result.ok())
        return;
    const QJsonValue latency = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("latency_ms"));
    const double measured = latency.isUndefined() ? -1.0 : latency.toDouble();
    if (double(result.latencyMs) != measured)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        // The strip shows the sample's byte counts as text.
        if (const std::optional<TunnelStats> stats = HalvexBridge::decodeStats(text)) {
            stats->formattedUp();
            stats->formattedDown();
        }
    } else {
        checkConnectionTest(text);
    }
    return 0;
}
