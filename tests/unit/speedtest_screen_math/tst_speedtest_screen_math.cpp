// SPDX-License-Identifier: MIT
// What the speed test screen computes from its state: the overall progress
// of a run, the history's timestamps and the map QML reads for a result.
#include "screens/speedtest/SpeedTestResultModel.h"
#include "screens/speedtest/SpeedTestOverallProgress.h"
#include "screens/speedtest/SpeedTestTimestampText.h"

#include <QtTest>

// Checks the speed test screen's calculations by direct calls, with no window or QML engine. Two
// data-driven tests feed tables of inputs to the progress and timestamp functions. The two result
// tests instead build a SpeedTestResult, pass it through a real SpeedTestResultModel and read
// every role back by name. Qt Test pairs a slot with the table slot of the same name plus _data,
// so the two must be renamed together.
class SpeedTestScreenMathTest : public QObject {
    Q_OBJECT

private slots:
    void overallProgress_data();
    void overallProgress();
    void timestampText_data();
    void timestampText();
    void resultTitleFallsBackToTheAddress();
    void resultCarriesTheFailure();
};

// The expected values follow from phase shares of 0.2 for latency, 0.4 for download and 0.4 for
// upload. Half the latency is 0.5 * 0.2 = 0.1, and half the download is 0.2 + 0.5 * 0.4 = 0.4. A
// change to those shares has to be carried into these rows.
void SpeedTestScreenMathTest::overallProgress_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("serverIndex");
    QTest::addColumn<int>("serverCount");
    QTest::addColumn<double>("expected");

    using P = SpeedTestPhase;
    QTest::addRow("idle after a finished run") << false << int(P::Done) << 0.0 << 0 << 0 << 1.0;
    // The leftover fraction of 0.7 must not show: outside a run only the Done phase fills the bar.
    QTest::addRow("idle after a stop") << false << int(P::Idle) << 0.7 << 0 << 0 << 0.0;
    QTest::addRow("idle after a failure") << false << int(P::Error) << 0.0 << 1 << 1 << 0.0;
    QTest::addRow("waiting for the first event") << true << int(P::Idle) << 0.0 << 1 << 1 << 0.0;
    QTest::addRow("half the latency") << true << int(P::Latency) << 0.5 << 1 << 1 << 0.1;
    QTest::addRow("download begins") << true << int(P::Download) << 0.0 << 1 << 1 << 0.2;
    QTest::addRow("half the download") << true << int(P::Download) << 0.5 << 1 << 1 << 0.4;
    QTest::addRow("upload ends") << true << int(P::Upload) << 1.0 << 1 << 1 << 1.0;
    QTest::addRow("done while running") << true << int(P::Done) << 0.0 << 1 << 1 << 1.0;
    QTest::addRow("error while running") << true << int(P::Error) << 0.3 << 1 << 1 << 0.0;
    // The server index counts from 1, so one server is complete here: (1 + 0.4) / 3, about 0.467.
    QTest::addRow("second of three, half the download")
        << true << int(P::Download) << 0.5 << 2 << 3 << (1 + 0.2 + 0.5 * 0.4) / 3;
    // Upload starts at 0.2 + 0.4 = 0.6 of one server, which is 0.3 of two.
    QTest::addRow("first of two, upload begins") << true << int(P::Upload) << 0.0 << 1 << 2 << 0.3;
    // Index 0 would give (0 - 1) / 3, a negative progress, if it were used as a position counted
    // from 1. The result has to be 0.
    QTest::addRow("before the first server is counted") << true << int(P::Idle) << 0.0 << 0 << 3 << 0.0;
}

// Guards against a bar that jumps backwards between phases or servers, or
// stays full after a stop.
void SpeedTestScreenMathTest::overallProgress()
{
    QFETCH(bool, running);
    QFETCH(int, phase);
    QFETCH(double, fraction);
    QFETCH(int, serverIndex);
    QFETCH(int, serverCount);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative error, which absorbs rounding in the sums. That
    // margin shrinks to nothing at 0.0, so the empty bar must be exactly zero.
    QCOMPARE(speedTestOverallProgress(running, SpeedTestPhase(phase), fraction, serverIndex, serverCount), expected);
}

void SpeedTestScreenMathTest::timestampText_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    // The 59 seconds are cut off, not rounded up to 09:08.
    QTest::addRow("padded month, day, hour, minute")
        << QDateTime(QDate(2026, 3, 5), QTime(9, 7, 59)) << QStringLiteral("2026-03-05 09:07");
    QTest::addRow("two-digit fields") << QDateTime(QDate(2025, 12, 31), QTime(23, 59))
                                      << QStringLiteral("2025-12-31 23:59");
    QTest::addRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << QStringLiteral("2026-01-01 00:00");
    // Month, day, hour and minute get a leading zero, but a three-digit year stays as it is.
    QTest::addRow("year not padded") << QDateTime(QDate(987, 6, 4), QTime(5, 3)) << QStringLiteral("987-06-04 05:03");
}

// Guards against seconds, zones or unpadded fields in the history list.
void SpeedTestScreenMathTest::timestampText()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(speedTestTimestampText(time), expected);
}

namespace {

// What the screen's list shows of one result, by role name.
QVariantMap shown(const SpeedTestResult &result)
{
    // A fresh model holding one row makes index(0, 0) the result under test and keeps calls
    // independent of each other.
    SpeedTestResultModel model;
    model.replaceRows({result});
    QVariantMap values;
    const QHash<int, QByteArray> roles = model.roleNames();
    // The hash maps role number to role name: data() is asked by number, and the value is stored
    // under the name a QML delegate would use.
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        values.insert(QString::fromLatin1(it.value()), model.data(model.index(0, 0), it.key()));
    return values;
}

} // namespace

void SpeedTestScreenMathTest::resultTitleFallsBackToTheAddress()
{
    SpeedTestResult result;
    result.timestamp = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    // No label is set yet, so the title has to come from the address.
    result.serverAddress = QStringLiteral("10.0.0.9:443");
    result.sample.downloadMbps = 12.34;
    result.sample.uploadMbps = 5.0;
    result.sample.latencyMs = 23.6;
    result.sample.jitterMs = 1.26;
    QVariantMap map = shown(result);
    QCOMPARE(map.value(QStringLiteral("title")).toString(), QStringLiteral("10.0.0.9:443"));
    QCOMPARE(map.value(QStringLiteral("timestamp")).toString(), QStringLiteral("2026-03-05 09:07"));
    // The numbers arrive unrounded: 12.34 and 1.26 keep both decimals, which leaves any rounding
    // for display to whoever reads the role.
    QCOMPARE(map.value(QStringLiteral("downloadMbps")).toDouble(), 12.34);
    QCOMPARE(map.value(QStringLiteral("uploadMbps")).toDouble(), 5.0);
    QCOMPARE(map.value(QStringLiteral("latencyMs")).toDouble(), 23.6);
    QCOMPARE(map.value(QStringLiteral("jitterMs")).toDouble(), 1.26);
    QCOMPARE(map.value(QStringLiteral("error")).toString(), QString());

    // The address is still set, so this shows that the label wins when both are present. The map
    // is a snapshot and has to be built again after the change.
    result.serverLabel = QStringLiteral("edge.example.net");
    map = shown(result);
    QCOMPARE(map.value(QStringLiteral("title")).toString(), QStringLiteral("edge.example.net"));
}

void SpeedTestScreenMathTest::resultCarriesTheFailure()
{
    SpeedTestResult result;
    result.serverLabel = QStringLiteral("edge.example.net");
    result.sample = SpeedTestSample::failure(QStringLiteral("SOCKS5 no-auth not accepted"));
    const QVariantMap map = shown(result);
    QCOMPARE(map.value(QStringLiteral("error")).toString(), QStringLiteral("SOCKS5 no-auth not accepted"));
    // A failed sample still answers the speed role, with zero.
    QCOMPARE(map.value(QStringLiteral("downloadMbps")).toDouble(), 0.0);
}

QTEST_GUILESS_MAIN(SpeedTestScreenMathTest)
#include "tst_speedtest_screen_math.moc"
