// SPDX-License-Identifier: MIT
// What the speed test reads from outside: the core's SOCKS listen address,
// the proxy's and the measurement service's replies on a measurement
// connection, and the stored history of results. The first byte picks
// which; the rest is the input.
#include "FuzzRecords.h"

#include "services/speedtest/MeasurementReply.h"
#include "services/speedtest/RateSampler.h"
#include "services/speedtest/SocksListen.h"
#include "services/speedtest/SpeedTestError.h"
#include "services/speedtest/SpeedTestHistory.h"
#include "services/storage/MemoryPreferencesStore.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

void readListen(const QString &listen)
{
    try {
        SocksListen::parse(listen);
    } catch (const SpeedTestError &) {
        // Refused the documented way.
    }
}

// The replies are read in the sizes the engine reads them: 2 bytes for the
// greeting, 10 for CONNECT, 8 for the upload acknowledgement.
void checkReplies(const QByteArray &bytes)
{
    MeasurementReply::acceptsNoAuthentication(bytes.left(2));
    if (bytes.size() >= 10)
        MeasurementReply::connectReplyCode(bytes.left(10));
    if (bytes.size() < 8)
        return;
    const std::optional<qint64> received = MeasurementReply::acknowledgedBytes(bytes.left(8));
    if (!received)
        return;
    // A count of bytes, and the rates made of it are rates.
    if (*received < 0)
        std::abort();
    RateSampler sampler(0us, 250ms, 8s);
    sampler.setTotal(*received);
    const double average = sampler.averageMbps(10s);
    if (!std::isfinite(average) || average < 0)
        std::abort();
}

// The history as stored, and what storing a new result makes of it: once
// written by the client (a missing or unreadable timestamp is "now" until
// then), another result in front keeps the rest as it was.
void checkHistory(const QString &stored, bool roundTrips)
{
    MemoryPreferencesStore preferences;
    preferences.setString(SpeedTestHistory::storageKey, stored);
    SpeedTestHistory history(preferences);
    history.load();
    if (!roundTrips)
        return;

    SpeedTestResult result;
    result.timestamp = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    result.serverLabel = QStringLiteral("de-fra-1");
    result.serverAddress = QStringLiteral("10.20.0.11:443");
    result.sample.downloadMbps = 94.5;
    history.persist(result);
    const QList<SpeedTestResult> written = history.load();

    result.sample.uploadMbps = 31.25;
    history.persist(result);
    QList<SpeedTestResult> expected = written.mid(0, SpeedTestHistory::maximumEntries - 1);
    expected.prepend(result);
    if (history.load() != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Stored timestamps are local times without a zone; a zone with daylight
    // saving would make one hour a year ambiguous, which is not what this
    // target looks for.
    qputenv("TZ", "UTC");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        readListen(QString::fromUtf8(input));
        break;
    case 1:
        checkReplies(input);
        break;
    case 2:
        checkHistory(QString::fromUtf8(input), !FuzzRecords::mayHoldFeff(input));
        break;
    }
    return 0;
}
