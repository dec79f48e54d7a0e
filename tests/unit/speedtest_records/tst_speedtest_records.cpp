// SPDX-License-Identifier: MIT
// The speed test's pure pieces: the mode header, the records and their JSON,
// the stored history, the latency and rate arithmetic and the listen text.
#include "services/speedtest/LatencyMeasurement.h"
#include "services/speedtest/MeasurementReply.h"
#include "services/speedtest/RateSampler.h"
#include "services/speedtest/SocksListen.h"
#include "services/speedtest/SpeedTestError.h"
#include "services/speedtest/SpeedTestHistory.h"
#include "services/speedtest/SpeedTestMeasurement.h"
#include "services/speedtest/SpeedTestParameters.h"
#include "services/speedtest/SpeedTestResult.h"
#include "services/storage/MemoryPreferencesStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Exercises the speed test's building blocks without a network: byte layouts sent and received,
// JSON records, stored history, rate and latency arithmetic, and the parsing of a listen text.
// Time is passed in as plain numbers and storage is an in-memory store, so results are exact and
// repeatable. The helpers make a complete successful result and read JSON back on a path of their
// own, so the history is judged by what lies in the store and not only by its own load. Data slots
// supply the rows for the slots they are named after.
SpeedTestResult resultNamed(const QString &label, int minute = 0)
{
    SpeedTestResult result;
    result.timestamp = QDateTime(QDate(2026, 3, 5), QTime(9, minute, 0));
    result.serverLabel = label;
    result.serverAddress = label + QStringLiteral(":443");
    result.sample.downloadMbps = 12.5;
    result.sample.uploadMbps = 5.25;
    result.sample.latencyMs = 23.5;
    result.sample.jitterMs = 1.25;
    return result;
}

// Text that does not parse, or is not an object, comes back as an empty object, so a typing slip
// in a row behaves like the "missing" case.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Decodes the raw stored text instead of asking the history, so a fault shared by writing and
// loading cannot hide. A missing key gives an empty list.
QStringList storedLabels(const MemoryPreferencesStore &store)
{
    QStringList labels;
    const QJsonArray entries =
        QJsonDocument::fromJson(store.value(SpeedTestHistory::storageKey).toString().toUtf8()).array();
    for (const QJsonValue &entry : entries)
        labels << entry.toObject().value(QStringLiteral("server_label")).toString();
    return labels;
}

} // namespace

class SpeedTestRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void modeHeader_data();
    void modeHeader();
    void defaultsMeasureAgainstTheTunnelAddress();

    void sampleJsonKeepsFieldOrderAndOptionalError();
    void sampleFromJsonReadsAnyNumber_data();
    void sampleFromJsonReadsAnyNumber();
    void resultJsonOrderAndTimestampWithoutZone();
    void resultFromJsonFillsGaps_data();
    void resultFromJsonFillsGaps();

    void historyLoadIsEmptyForAnythingUnreadable_data();
    void historyLoadIsEmptyForAnythingUnreadable();
    void historyKeepsNewestFirstAndAtMostTen();
    void historyRejectsFailedResults();
    void historyOverwritesUnreadableWithOneEntry();
    void historyReadLeavesADamagedValueInPlace_data();
    void historyReadLeavesADamagedValueInPlace();
    void historyClearRemovesTheKey();

    void latencyAndJitterFromRoundTrips_data();
    void latencyAndJitterFromRoundTrips();
    void rateWindowsAreAtLeastTheMinimumLong();
    void averageRateFromRecordedTimes_data();
    void averageRateFromRecordedTimes();

    void socksListenParsing_data();
    void socksListenParsing();

    void uploadAcknowledgement_data();
    void uploadAcknowledgement();
};

// Guards against a header that passes 0 or more than 30 seconds on, or
// carries the wrong first byte.
void SpeedTestRecordsTest::modeHeader_data()
{
    // The header is four bytes: a leading 1, the seconds, then two zeros. Seconds are held between
    // 1 and 30, so 0 and -4 become 1 and 31 becomes 30, which is 0x1E.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("expected");
    // The explicit length is needed because the literal holds zero bytes; built from the pointer
    // alone, the array would stop before the first one.
    QTest::addRow("zero gives one") << 0 << QByteArray("\x01\x01\x00\x00", 4);
    QTest::addRow("negative gives one") << -4 << QByteArray("\x01\x01\x00\x00", 4);
    QTest::addRow("eight") << 8 << QByteArray("\x01\x08\x00\x00", 4);
    QTest::addRow("thirty") << 30 << QByteArray("\x01\x1E\x00\x00", 4);
    QTest::addRow("thirty-one gives thirty") << 31 << QByteArray("\x01\x1E\x00\x00", 4);
}

void SpeedTestRecordsTest::modeHeader()
{
    QFETCH(int, seconds);
    QFETCH(QByteArray, expected);
    QCOMPARE(SpeedTestMeasurement::modeHeader(seconds), expected);
}

// Guards against the product measuring somewhere else than the tunnel's
// measurement service, or with other phase lengths.
void SpeedTestRecordsTest::defaultsMeasureAgainstTheTunnelAddress()
{
    // Built with no arguments, so these are the values used wherever nobody overrides them.
    const SpeedTestParameters defaults;
    QCOMPARE(defaults.measurementAddress, QHostAddress(QStringLiteral("198.18.0.1")));
    QCOMPARE(defaults.downloadPort, quint16(1));
    QCOMPARE(defaults.uploadPort, quint16(2));
    QCOMPARE(defaults.latencyPort, quint16(3));
    QVERIFY(defaults.downloadLength == 8s);
    // The three download times are staggered: 8 s of measuring, a deadline at 12 s and a wait
    // limit of 14 s.
    QVERIFY(defaults.downloadDeadline == 12s);
    QVERIFY(defaults.downloadWaitLimit == 14s);
    QVERIFY(defaults.uploadLength == 8s);
    QVERIFY(defaults.uploadAckTimeout == 3s);
    QVERIFY(defaults.sampleWindow == 250ms);
}

// Guards against keys in another order, or "error" written when absent.
void SpeedTestRecordsTest::sampleJsonKeepsFieldOrderAndOptionalError()
{
    // The six values all differ, so two fields swapped in the JSON would be noticed.
    SpeedTestSample sample;
    sample.downloadMbps = 1.5;
    sample.downloadPeakMbps = 2;
    sample.uploadMbps = 3.25;
    sample.uploadPeakMbps = 4;
    sample.latencyMs = 5;
    sample.jitterMs = 0.5;
    // The bytes are compared and not a parsed object, because parsing would lose the key order.
    // Whole numbers are written without a decimal part, so 2 is "2" and not "2.0".
    QCOMPARE(sample.toJson(), QByteArray(R"({"download_mbps":1.5,"download_peak_mbps":2,"upload_mbps":3.25,)"
                                         R"("upload_peak_mbps":4,"latency_ms":5,"jitter_ms":0.5})"));

    // A failure carries its message and zeros in the figures; only then is "error" written, and as
    // the last key.
    const SpeedTestSample failed = SpeedTestSample::failure(QStringLiteral("SOCKS5 no-auth not accepted"));
    QCOMPARE(failed.toJson(), QByteArray(R"({"download_mbps":0,"download_peak_mbps":0,"upload_mbps":0,)"
                                         R"("upload_peak_mbps":0,"latency_ms":0,"jitter_ms":0,)"
                                         R"("error":"SOCKS5 no-auth not accepted"})"));
    // Both forms must survive the way out and back, so the presence of the error is part of
    // equality.
    QCOMPARE(SpeedTestSample::fromJson(objectOf(failed.toJson())), failed);
    QCOMPARE(SpeedTestSample::fromJson(objectOf(sample.toJson())), sample);
}

void SpeedTestRecordsTest::sampleFromJsonReadsAnyNumber_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("download");
    QTest::addColumn<double>("latency");
    // A variant column, so that an invalid value can stand for "no error" and differ from an empty
    // message.
    QTest::addColumn<QVariant>("error");
    QTest::addRow("integers") << QByteArray(R"({"download_mbps":12,"latency_ms":7})") << 12.0 << 7.0 << QVariant();
    // A null counts as absent: the numbers become 0 and a null error does not mark the sample as
    // failed.
    QTest::addRow("nulls") << QByteArray(R"({"download_mbps":null,"latency_ms":null,"error":null})") << 0.0 << 0.0
                           << QVariant();
    QTest::addRow("missing") << QByteArray("{}") << 0.0 << 0.0 << QVariant();
    // No conversion is tried: the text "12" gives 0 and not 12, and true gives 0 and not 1.
    QTest::addRow("texts are not numbers")
        << QByteArray(R"({"download_mbps":"12","latency_ms":true})") << 0.0 << 0.0 << QVariant();
    QTest::addRow("error text") << QByteArray(R"({"download_mbps":0,"error":"boom"})") << 0.0 << 0.0
                                << QVariant(QStringLiteral("boom"));
}

// Guards against integers, nulls or strange values breaking the history.
void SpeedTestRecordsTest::sampleFromJsonReadsAnyNumber()
{
    QFETCH(QByteArray, json);
    QFETCH(double, download);
    QFETCH(double, latency);
    QFETCH(QVariant, error);
    const SpeedTestSample sample = SpeedTestSample::fromJson(objectOf(json));
    QCOMPARE(sample.downloadMbps, download);
    QCOMPARE(sample.latencyMs, latency);
    // Presence is compared first, so the optional is read only when it is known to hold a value.
    QCOMPARE(sample.error.has_value(), error.isValid());
    if (error.isValid())
        QCOMPARE(*sample.error, error.toString());
}

// Guards against a stored timestamp with a zone, or keys in another order.
void SpeedTestRecordsTest::resultJsonOrderAndTimestampWithoutZone()
{
    SpeedTestResult result = resultNamed(QStringLiteral("edge.example.net"), 7);
    // The added 123 ms show that milliseconds are written and also survive the round trip at the
    // end.
    result.timestamp = result.timestamp.addMSecs(123);
    const QByteArray json = result.toJson();
    // Only the start is compared: it covers the order of the outer keys, and the sample's own
    // layout has its own test.
    QVERIFY2(json.startsWith(R"({"timestamp":"2026-03-05T09:07:00.123","server_label":"edge.example.net",)"
                             R"("server_address":"edge.example.net:443","sample":{"download_mbps":12.5,)"),
             json.constData());
    QCOMPARE(SpeedTestResult::fromJson(objectOf(json)), result);
}

void SpeedTestRecordsTest::resultFromJsonFillsGaps_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("timestampIsNow");
    // With no usable timestamp the entry takes the time of reading, so it stays loadable.
    QTest::addRow("empty object") << QByteArray("{}") << true;
    QTest::addRow("unreadable timestamp") << QByteArray(R"({"timestamp":"yesterday"})") << true;
    QTest::addRow("timestamp not a text") << QByteArray(R"({"timestamp":12})") << true;
    // Finer fractions than the program writes itself must still parse and not fall back to the
    // current time.
    QTest::addRow("timestamp with microseconds")
        << QByteArray(R"({"timestamp":"2026-03-05T09:07:00.123456"})") << false;
}

// Guards against a partial entry failing to load or inventing values.
void SpeedTestRecordsTest::resultFromJsonFillsGaps()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, timestampIsNow);
    // The clock is handed in, so the fallback can be compared exactly. It lies in another year
    // than the stored stamps, which keeps the two outcomes apart.
    const QDateTime now(QDate(2030, 1, 2), QTime(3, 4, 5));
    const SpeedTestResult result = SpeedTestResult::fromJson(objectOf(json), now);
    if (timestampIsNow) {
        QCOMPARE(result.timestamp, now);
    } else {
        // Date and minute are enough to show that the stored time was used; how the extra digits
        // are rounded is left open.
        QCOMPARE(result.timestamp.date(), QDate(2026, 3, 5));
        QCOMPARE(result.timestamp.time().minute(), 7);
    }
    QCOMPARE(result.serverLabel, QString());
    QCOMPARE(result.serverAddress, QString());
    // Gaps in the sample give a default sample, without an error, not a failed one.
    QCOMPARE(result.sample, SpeedTestSample());
}

void SpeedTestRecordsTest::historyLoadIsEmptyForAnythingUnreadable_data()
{
    QTest::addColumn<QVariant>("stored");
    // An invalid variant tells the test to leave the key unset, which is the state of a first
    // start.
    QTest::addRow("missing") << QVariant();
    QTest::addRow("empty text") << QVariant(QString());
    QTest::addRow("not JSON") << QVariant(QStringLiteral("[{"));
    // Valid JSON of the wrong shape: a single entry outside an array is not taken as a list of
    // one.
    QTest::addRow("an object") << QVariant(QStringLiteral(R"({"timestamp":"2026-03-05T09:07:00"})"));
    // One bad element makes the whole list unreadable; the good entry before it is not rescued.
    QTest::addRow("array with a number") << QVariant(QStringLiteral(R"([{"server_label":"a"},3])"));
    // The store can hold other types under the key, so the type has to be checked before parsing.
    QTest::addRow("not a text") << QVariant(42);
}

// Guards against a damaged history breaking the screen instead of showing
// as empty.
void SpeedTestRecordsTest::historyLoadIsEmptyForAnythingUnreadable()
{
    QFETCH(QVariant, stored);
    MemoryPreferencesStore store;
    if (stored.isValid())
        store.setValue(SpeedTestHistory::storageKey, stored);
    QVERIFY(SpeedTestHistory(store).load().isEmpty());
}

// Guards against the history growing without bound, or in the wrong order:
// the eleventh success pushes the oldest out.
void SpeedTestRecordsTest::historyKeepsNewestFirstAndAtMostTen()
{
    MemoryPreferencesStore store;
    SpeedTestHistory history(store);
    // The number doubles as the minute, so the eleven results differ in both label and time and a
    // mixed-up pair would not compare equal.
    for (int i = 1; i <= 11; ++i)
        history.persist(resultNamed(QStringLiteral("server-%1").arg(i), i));

    QStringList expected;
    // Counts down from 11 to 2: the newest is first, and server-1 is the one that fell out.
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("server-%1").arg(i);
    QCOMPARE(storedLabels(store), expected);
    // Checked through load as well, so whole records are compared and not just labels.
    const QList<SpeedTestResult> loaded = history.load();
    QCOMPARE(loaded.size(), 10);
    QCOMPARE(loaded.first(), resultNamed(QStringLiteral("server-11"), 11));
    QCOMPARE(loaded.last(), resultNamed(QStringLiteral("server-2"), 2));
}

// Guards against failures reaching the history.
void SpeedTestRecordsTest::historyRejectsFailedResults()
{
    MemoryPreferencesStore store;
    SpeedTestHistory history(store);
    history.persist(resultNamed(QStringLiteral("good")));
    // Taken after one success, so the comparison below shows that the stored value is untouched to
    // the byte, not just of the same length.
    const QVariant before = store.value(SpeedTestHistory::storageKey);

    SpeedTestResult failed = resultNamed(QStringLiteral("bad"));
    // Only the error makes this result a failure; label and times are as valid as in the good one.
    failed.sample = SpeedTestSample::failure(QStringLiteral("SOCKS5 CONNECT failed (rep=5)"));
    history.persist(failed);
    QCOMPARE(store.value(SpeedTestHistory::storageKey), before);
    QCOMPARE(storedLabels(store), QStringList{QStringLiteral("good")});
}

// Guards against an undecodable history blocking new results for good.
void SpeedTestRecordsTest::historyOverwritesUnreadableWithOneEntry()
{
    MemoryPreferencesStore store;
    store.setString(SpeedTestHistory::storageKey, QStringLiteral("not json at all"));
    SpeedTestHistory history(store);
    // Persisting on top of damaged text starts a new list with this entry alone. Compare the
    // read-only case further down, where the same kind of damage stays in place.
    history.persist(resultNamed(QStringLiteral("fresh")));
    QCOMPARE(storedLabels(store), QStringList{QStringLiteral("fresh")});
}

void SpeedTestRecordsTest::historyReadLeavesADamagedValueInPlace_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addRow("not JSON") << QVariant(QStringLiteral("[{\"server_label\":"));
    QTest::addRow("array with a text") << QVariant(QStringLiteral(R"([{"server_label":"a"},"b"])"));
    // A list of texts is a type the store accepts but the history cannot read, so the check covers
    // values that are not strings.
    QTest::addRow("not a text") << QVariant(QStringList{QStringLiteral("x")});
}

// Guards against a read that "repairs" what it cannot decode: reading shows
// it as empty but neither the value nor the rest of the store changes; only
// the next stored success replaces it.
void SpeedTestRecordsTest::historyReadLeavesADamagedValueInPlace()
{
    QFETCH(QVariant, stored);
    MemoryPreferencesStore store;
    store.setValue(SpeedTestHistory::storageKey, stored);
    // An unrelated key that must come through unchanged, which catches a read that wipes or
    // rewrites the whole store.
    store.setBool(QStringLiteral("kill_switch"), true);
    // Loading works on a const object, which fits its role as a pure read.
    const SpeedTestHistory history(store);

    // Read twice on purpose: a first read that altered something could make the second one behave
    // differently.
    QVERIFY(history.load().isEmpty());
    QVERIFY(history.load().isEmpty());
    QCOMPARE(store.value(SpeedTestHistory::storageKey), stored);
    QCOMPARE(store.boolean(QStringLiteral("kill_switch")), std::optional<bool>(true));
    // Two keys, the damaged history and the bystander, so reading has added nothing such as a
    // backup copy.
    QCOMPARE(store.keys().size(), 2);
}

// Guards against clearing that leaves an empty array or other residue.
void SpeedTestRecordsTest::historyClearRemovesTheKey()
{
    MemoryPreferencesStore store;
    store.setString(QStringLiteral("kill_switch"), QStringLiteral("keep me"));
    SpeedTestHistory history(store);
    history.persist(resultNamed(QStringLiteral("a")));
    // Makes sure there is something to remove; without this check the one after clear could pass
    // on a store that had been empty all along.
    QVERIFY(store.contains(SpeedTestHistory::storageKey));
    history.clear();
    QVERIFY(!store.contains(SpeedTestHistory::storageKey));
    QVERIFY(history.load().isEmpty());
    QCOMPARE(store.value(QStringLiteral("kill_switch")).toString(), QStringLiteral("keep me"));
}

void SpeedTestRecordsTest::latencyAndJitterFromRoundTrips_data()
{
    QTest::addColumn<QList<double>>("roundTrips");
    QTest::addColumn<double>("latency");
    QTest::addColumn<double>("jitter");
    // No round trips give zeros, so an empty run does not divide by zero.
    QTest::addRow("none") << QList<double>{} << 0.0 << 0.0;
    QTest::addRow("one") << QList<double>{9.5} << 9.5 << 0.0;
    // The average is 12. There is one difference, 4, and a single value has no spread, so the
    // jitter is 0 and not 4.
    QTest::addRow("two") << QList<double>{10, 14} << 12.0 << 0.0;
    // The average is 38/3. The differences are 2 and 4 with mean 3, each 1 away from it, so the
    // deviation is 1; the sample formula would give about 1.41.
    QTest::addRow("10 12 16") << QList<double>{10, 12, 16} << 12.0 + 2.0 / 3.0 << 1.0;
    // The differences are 10, 10 and 10 once their sign is dropped, so their spread is 0. With
    // signs kept they would be 10, -10 and 10, and the jitter would not be 0.
    QTest::addRow("steady swings") << QList<double>{5, 15, 5, 15} << 10.0 << 0.0;
    // differences 10, 3, 1: mean 14/3, population variance 134/9
    QTest::addRow("falling and rising") << QList<double>{20, 10, 13, 12} << 13.75 << std::sqrt(134.0) / 3.0;
}

// Guards against jitter taken over the round trips themselves, a sample
// instead of a population deviation, or signed differences.
void SpeedTestRecordsTest::latencyAndJitterFromRoundTrips()
{
    QFETCH(QList<double>, roundTrips);
    QFETCH(double, latency);
    QFETCH(double, jitter);
    const LatencyMeasurement measured = LatencyMeasurement::fromRoundTrips(roundTrips);
    // Compared with an absolute tolerance, because several expected values are 0, where a relative
    // comparison is of no use.
    QVERIFY2(qAbs(measured.latencyMs - latency) < 1e-9, qPrintable(QString::number(measured.latencyMs)));
    QVERIFY2(qAbs(measured.jitterMs - jitter) < 1e-9, qPrintable(QString::number(measured.jitterMs)));
}

// Guards against windows shorter than the minimum, rates over the wrong
// span, a peak that forgets, and fractions beyond 1.
void SpeedTestRecordsTest::rateWindowsAreAtLeastTheMinimumLong()
{
    // The start is far from zero, so a sampler that mistakes a point in time for an elapsed time
    // gives wrong figures.
    const auto start = 5'000'000us;
    RateSampler sampler(start, 250ms, 8000ms);
    sampler.add(1'000'000);
    // One microsecond short of the 250 ms minimum, so no sample is given, and the bytes counted so
    // far stay for the next attempt.
    QVERIFY(!sampler.sample(start + 249'999us));
    const auto first = sampler.sample(start + 250ms);
    QVERIFY(first);
    QCOMPARE(first->mbps, 32.0); // 8 megabits in a quarter second
    // The fraction is elapsed time over the planned 8000 ms, here 0.03125, and not a share of
    // bytes.
    QCOMPARE(first->fraction, 250.0 / 8000.0);

    sampler.add(500'000);
    // Only 50 ms have passed since the last finished window. The minimum counts from there and not
    // from the start of the run.
    QVERIFY(!sampler.sample(start + 300ms));
    // The refused attempt did not move the window: it runs from 250 to 750 ms, so 500,000 bytes
    // are 4 megabits in half a second, which is 8.
    const auto second = sampler.sample(start + 750ms);
    QVERIFY(second);
    QCOMPARE(second->mbps, 8.0); // only the bytes since the last window
    // The peak keeps the 32 of the first window although the second was slower.
    QCOMPARE(sampler.peakMbps(), 32.0);

    // Past the planned end and with no new bytes: the rate is a real 0 and not a missing sample,
    // and the fraction 9/8 is cut to 1.
    const auto late = sampler.sample(start + 9s);
    QVERIFY(late);
    QCOMPARE(late->mbps, 0.0);
    QCOMPARE(late->fraction, 1.0);
}

void SpeedTestRecordsTest::averageRateFromRecordedTimes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("elapsedUs");
    QTest::addColumn<double>("mbps");
    // 80,000,000 bytes are 640 megabits, over 10 s that is 64. A megabit is a million bits; with
    // 1048576 the result would be about 61.
    QTest::addRow("80 MB in 10 s") << qint64(80'000'000) << qint64(10'000'000) << 64.0;
    QTest::addRow("1 MB in 1 s") << qint64(1'000'000) << qint64(1'000'000) << 8.0;
    // Zero or negative elapsed time gives a rate of 0, so neither infinity nor a negative speed
    // can reach the screen.
    QTest::addRow("no time passed") << qint64(1'000'000) << qint64(0) << 0.0;
    QTest::addRow("clock went back") << qint64(1'000'000) << qint64(-5) << 0.0;
}

// Guards against binary megabits or a division by zero.
void SpeedTestRecordsTest::averageRateFromRecordedTimes()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, elapsedUs);
    QFETCH(double, mbps);
    const auto start = 1'000'000us;
    RateSampler sampler(start, 250ms, 8000ms);
    // These bytes must disappear, since setTotal replaces the count and does not add to it. Were
    // they kept, the 1 MB row would give 8.09876 instead of 8.
    sampler.add(12345);
    sampler.setTotal(bytes);
    QCOMPARE(sampler.averageMbps(start + std::chrono::microseconds(elapsedUs)), mbps);
}

void SpeedTestRecordsTest::socksListenParsing_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // An empty error marks a row that must parse; a filled one is the exact message expected, with
    // the input quoted in it.
    QTest::addColumn<QString>("error");
    QTest::addRow("address and port") << "127.0.0.1:1080"
                                      << "127.0.0.1" << 1080 << QString();
    // A name is accepted as the host and kept as text.
    QTest::addRow("name and port") << "localhost:9"
                                   << "localhost" << 9 << QString();
    // There are two kinds of failure: the text must have exactly one colon, or the listen as a
    // whole is invalid; only then is the port judged, with a message of its own.
    QTest::addRow("no colon") << "127.0.0.1" << QString() << 0 << R"(invalid SOCKS listen "127.0.0.1")";
    QTest::addRow("two colons") << "127.0.0.1:10:80" << QString() << 0 << R"(invalid SOCKS listen "127.0.0.1:10:80")";
    // The colons inside the brackets count too, so an IPv6 address is turned down before its port
    // is looked at.
    QTest::addRow("bracketed IPv6") << "[::1]:1080" << QString() << 0 << R"(invalid SOCKS listen "[::1]:1080")";
    // Zero is a number within 16 bits but not a port to connect to, so it is refused like a word
    // or an empty port.
    QTest::addRow("port 0") << "127.0.0.1:0" << QString() << 0 << R"(invalid SOCKS port "127.0.0.1:0")";
    QTest::addRow("port a word") << "127.0.0.1:socks" << QString() << 0 << R"(invalid SOCKS port "127.0.0.1:socks")";
    QTest::addRow("port empty") << "127.0.0.1:" << QString() << 0 << R"(invalid SOCKS port "127.0.0.1:")";
    // Checked before narrowing: squeezed into 16 bits, 70000 would wrap to 4464 and connect to
    // another port.
    QTest::addRow("port beyond 16 bits") << "127.0.0.1:70000" << QString() << 0
                                         << R"(invalid SOCKS port "127.0.0.1:70000")";
}

// Guards against listen texts that would connect somewhere unintended.
void SpeedTestRecordsTest::socksListenParsing()
{
    QFETCH(QString, listen);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, error);
    try {
        const SocksListen parsed = SocksListen::parse(listen);
        // Reached only when nothing was thrown, so a row that expects an error fails here instead
        // of passing unnoticed.
        QVERIFY2(error.isEmpty(), "parsed what should fail");
        QCOMPARE(parsed.host, host);
        QCOMPARE(int(parsed.port), port);
    } catch (const SpeedTestError &failure) {
        // Serves the opposite slip as well: if a row that should parse throws, its expected error
        // is empty and the message does not match.
        QCOMPARE(failure.message(), error);
    }
}

// Guards against an acknowledgement with the top bit set becoming a negative
// byte count, and so a negative upload rate.
void SpeedTestRecordsTest::uploadAcknowledgement_data()
{
    QTest::addColumn<QByteArray>("acknowledgement");
    QTest::addColumn<std::optional<qint64>>("received");
    // The eight bytes are one number with the highest byte first: 0x04C4B400 is 80,000,000. As in
    // the header rows, the length is given because of the zero bytes.
    QTest::addRow("80,000,000 bytes") << QByteArray("\x00\x00\x00\x00\x04\xc4\xb4\x00", 8)
                                      << std::optional<qint64>(80000000);
    // The largest count that still fits a signed 64-bit number, so the limit itself is accepted.
    QTest::addRow("largest count") << QByteArray("\x7f\xff\xff\xff\xff\xff\xff\xff", 8)
                                   << std::optional<qint64>(std::numeric_limits<qint64>::max());
    // One above that limit. The answer is an empty optional, not a negative number and not 0,
    // which would read as a valid count of nothing received.
    QTest::addRow("top bit set") << QByteArray("\x80\x00\x00\x00\x00\x00\x00\x00", 8) << std::optional<qint64>();
    QTest::addRow("all ones") << QByteArray(8, '\xff') << std::optional<qint64>();
}

void SpeedTestRecordsTest::uploadAcknowledgement()
{
    QFETCH(QByteArray, acknowledgement);
    QFETCH(std::optional<qint64>, received);
    // Comparing optionals checks presence and value in one step, so an accepted count where none
    // is expected fails too.
    QCOMPARE(MeasurementReply::acknowledgedBytes(acknowledgement), received);
}

// An event loop application without a GUI is enough, as the pieces tested here draw nothing.
QTEST_GUILESS_MAIN(SpeedTestRecordsTest)
#include "tst_speedtest_records.moc"
