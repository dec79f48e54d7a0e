// SPDX-License-Identifier: MIT
// The devices, sessions and usage records as the server's JSON builds them,
// and the pure rules of their screens, without a network.
#include "screens/devices/SessionPlatform.h"
#include "screens/stats/StatsController.h"
#include "screens/stats/UsageFigures.h"
#include "services/account/AccountProvider.h"
#include "services/account/DeviceSession.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/account/TunnelDevice.h"
#include "services/account/UsageByNode.h"
#include "services/account/UsageReport.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

namespace {

// Checks how JSON becomes device, session and usage records, and how the pure functions behind
// their screens turn values into text, icons, quota figures, bars and server rows. The record
// tests share two helpers: object() parses a row's JSON and ends the run on a syntax error, so a
// broken fixture can't pass for a failed read, and outcome() turns the exception of a fromJson()
// call into a word to compare with the failure column. Rows that expect a failure are checked no
// further, as no record was assigned.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    // Valid JSON whose top level is an array would give an empty object here, without ending the
    // run, so fixtures have to be objects.
    return document.object();
}

// What a record read gives: "" for success, else the exception's kind.
template<typename Read>
QString outcome(Read read)
{
    // Only the two response exceptions become words. Another kind of exception leaves this
    // function and is not mistaken for an expected failure.
    try {
        read();
        return {};
    } catch (const ResponseTypeException &) {
        return QStringLiteral("type");
    } catch (const ResponseFormatException &) {
        return QStringLiteral("format");
    }
}

// T1 and T2 are the instants the fixtures write as 2025-03-01T12:00:00Z and 2025-03-02T08:30:15Z;
// change both places together.
const QDateTime T1 = QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::UTC);
const QDateTime T2 = QDateTime(QDate(2025, 3, 2), QTime(8, 30, 15), Qt::UTC);

// Typed as qint64 so that products such as 10 * GB are worked out in 64 bits, where int would
// overflow.
constexpr qint64 KB = 1024;
constexpr qint64 MB = KB * 1024;
constexpr qint64 GB = MB * 1024;
constexpr qint64 TB = GB * 1024;

} // namespace

class TestDevicesUsageLogic : public QObject {
    Q_OBJECT

private slots:
    // The id and both times are required: leaving one out is a "type" failure, the same as a value
    // of the wrong JSON type. A text that is there but can't be read as a time is a "format"
    // failure. The name may be absent or null, but a number in its place still fails.
    void tunnelDevice_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("name");
        // Bare members without braces or a trailing comma, so each row can put its own fields in
        // front and close the object itself.
        const QByteArray times = R"("last_seen":"2025-03-01T12:00:00Z","created_at":"2025-02-01T00:00:00Z")";
        QTest::addRow("all present") << (R"({"id":"d1","name":"Laptop",)" + times + "}") << ""
                                     << "Laptop";
        QTest::addRow("name absent") << (R"({"id":"d1",)" + times + "}") << ""
                                     << "";
        QTest::addRow("name null") << (R"({"id":"d1","name":null,)" + times + "}") << ""
                                   << "";
        QTest::addRow("name a number") << (R"({"id":"d1","name":5,)" + times + "}") << "type"
                                       << "";
        QTest::addRow("id absent") << ("{" + times + "}") << "type"
                                   << "";
        QTest::addRow("id null") << (R"({"id":null,)" + times + "}") << "type"
                                 << "";
        QTest::addRow("id a number") << (R"({"id":7,)" + times + "}") << "type"
                                     << "";
        QTest::addRow("last_seen absent") << QByteArray(R"({"id":"d1","created_at":"2025-02-01T00:00:00Z"})") << "type"
                                          << "";
        QTest::addRow("last_seen null") << QByteArray(
            R"({"id":"d1","last_seen":null,"created_at":"2025-02-01T00:00:00Z"})")
                                        << "type"
                                        << "";
        QTest::addRow("last_seen unparseable")
            << QByteArray(R"({"id":"d1","last_seen":"yesterday","created_at":"2025-02-01T00:00:00Z"})") << "format"
            << "";
        QTest::addRow("created_at absent") << QByteArray(R"({"id":"d1","last_seen":"2025-03-01T12:00:00Z"})") << "type"
                                           << "";
        // A JSON string passes the type check, but month 13 and day 40 are no date, so the failure
        // comes from the parsing step.
        QTest::addRow("created_at unparseable")
            << QByteArray(R"({"id":"d1","last_seen":"2025-03-01T12:00:00Z","created_at":"2025-13-40"})") << "format"
            << "";
    }

    void tunnelDevice()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QFETCH(QString, name);
        TunnelDevice device;
        // The record is assigned inside the lambda so that it can be inspected after outcome()
        // returns. If the read throws, the assignment doesn't happen and device stays as it was
        // built.
        QCOMPARE(outcome([&] { device = TunnelDevice::fromJson(object(json)); }), failure);
        if (!failure.isEmpty())
            return;
        QCOMPARE(device.id, QStringLiteral("d1"));
        QCOMPARE(device.name, name);
        QCOMPARE(device.lastSeen, T1);
    }

    // The id, the creation and the expiry are required, while the texts and the last use may be
    // absent or null. An optional field that is present still has to be right: a number as label
    // or last use is a "type" failure, and an unreadable last use is a "format" failure rather
    // than a missing one.
    void deviceSession_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("hasLastUse");
        const QByteArray base = R"("id":"s1","created_at":"2025-03-01T12:00:00Z","expires_at":"2025-04-01T00:00:00Z")";
        QTest::addRow("all present")
            << ("{" + base
                + R"(,"device_label":"Phone","ip_address":"1.2.3.4","user_agent":"UA","last_used_at":"2025-03-02T08:30:15Z"})")
            << ""
            << "Phone" << true;
        QTest::addRow("texts and last use absent") << ("{" + base + "}") << ""
                                                   << "" << false;
        QTest::addRow("texts and last use null")
            << ("{" + base + R"(,"device_label":null,"ip_address":null,"user_agent":null,"last_used_at":null})") << ""
            << "" << false;
        QTest::addRow("label a number") << ("{" + base + R"(,"device_label":1})") << "type"
                                        << "" << false;
        QTest::addRow("last use unparseable") << ("{" + base + R"(,"last_used_at":"soon"})") << "format"
                                              << "" << false;
        QTest::addRow("last use a number") << ("{" + base + R"(,"last_used_at":17})") << "type"
                                           << "" << false;
        QTest::addRow("id absent") << QByteArray(
            R"({"created_at":"2025-03-01T12:00:00Z","expires_at":"2025-04-01T00:00:00Z"})")
                                   << "type"
                                   << "" << false;
        QTest::addRow("created_at absent") << QByteArray(R"({"id":"s1","expires_at":"2025-04-01T00:00:00Z"})") << "type"
                                           << "" << false;
        QTest::addRow("created_at unparseable")
            << QByteArray(R"({"id":"s1","created_at":"12:00","expires_at":"2025-04-01T00:00:00Z"})") << "format"
            << "" << false;
        QTest::addRow("expires_at absent") << QByteArray(R"({"id":"s1","created_at":"2025-03-01T12:00:00Z"})") << "type"
                                           << "" << false;
        QTest::addRow("expires_at unparseable")
            << QByteArray(R"({"id":"s1","created_at":"2025-03-01T12:00:00Z","expires_at":"never"})") << "format"
            << "" << false;
    }

    void deviceSession()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QFETCH(QString, label);
        QFETCH(bool, hasLastUse);
        DeviceSession session;
        QCOMPARE(outcome([&] { session = DeviceSession::fromJson(object(json)); }), failure);
        if (!failure.isEmpty())
            return;
        QCOMPARE(session.id, QStringLiteral("s1"));
        QCOMPARE(session.deviceLabel, label);
        QCOMPARE(session.createdAt, T1);
        // The optional stays empty for an absent or null last use, so the fallback below is chosen
        // by presence and not by comparing times. Only the full row carries a last use, T2; the
        // other successful rows fall back to T1.
        QCOMPARE(session.lastUsedAt.has_value(), hasLastUse);
        // The age is told from the last use, else from the creation.
        QCOMPARE(session.ageFrom(), hasLastUse ? T2 : T1);
    }

    // The report's own fields may all be absent or null and then take defaults. The default for
    // the remaining quota is -1, which quotaOf() reads as no quota, so it has to stay apart from
    // 0, a quota that is used up. A wrong type is not replaced by a default, and a point in the
    // series must have its time.
    void usageReport_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("period");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QList<qint64>>("bytes");
        QTest::addRow("empty object: defaults") << QByteArray("{}") << ""
                                                << "7d" << 0LL << -1LL << "" << QList<qint64>{};
        QTest::addRow("nulls: defaults") << QByteArray(
            R"({"period":null,"total_bytes":null,"quota_remaining":null,"plan":null,"series":null})")
                                         << ""
                                         << "7d" << 0LL << -1LL << "" << QList<qint64>{};
        // 1536.9 is cut to 1536, not rounded to 1537. The second point has no bytes and is read as
        // 0, so it keeps its place in the series and the list is 10, 0.
        QTest::addRow("all present, numbers truncated")
            << QByteArray(R"({"period":"30d","total_bytes":1536.9,"quota_remaining":0,"plan":"pro","series":[)"
                          R"({"ts":"2025-03-01T00:00:00Z","bytes":10},{"ts":"2025-03-02T00:00:00Z"}]})")
            << ""
            << "30d" << 1536LL << 0LL << "pro" << QList<qint64>{10, 0};
        QTest::addRow("total a text") << QByteArray(R"({"total_bytes":"5"})") << "type"
                                      << "" << 0LL << 0LL << "" << QList<qint64>{};
        QTest::addRow("series not a list") << QByteArray(R"({"series":{}})") << "type"
                                           << "" << 0LL << 0LL << "" << QList<qint64>{};
        QTest::addRow("point without ts") << QByteArray(R"({"series":[{"bytes":1}]})") << "type"
                                          << "" << 0LL << 0LL << "" << QList<qint64>{};
        // The first point is good and the second is not: one bad point fails the whole report
        // instead of being left out of the series.
        QTest::addRow("point with unparseable ts")
            << QByteArray(R"({"series":[{"ts":"2025-03-01T00:00:00Z","bytes":1},{"ts":"Monday","bytes":2}]})")
            << "format"
            << "" << 0LL << 0LL << "" << QList<qint64>{};
    }

    void usageReport()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        UsageReport report;
        QCOMPARE(outcome([&] { report = UsageReport::fromJson(object(json)); }), failure);
        if (!failure.isEmpty())
            return;
        // Fetched only now because the failure rows hold mere fillers in these columns.
        QFETCH(QString, period);
        QFETCH(qint64, total);
        QFETCH(qint64, remaining);
        QFETCH(QString, plan);
        QFETCH(QList<qint64>, bytes);
        QCOMPARE(report.period, period);
        QCOMPARE(report.totalBytes, total);
        QCOMPARE(report.quotaRemaining, remaining);
        QCOMPARE(report.plan, plan);
        QList<qint64> read;
        for (const UsagePoint &point : report.series)
            read << point.bytes;
        // Comparing the whole list checks the number of points and their order along with the
        // values.
        QCOMPARE(read, bytes);
    }

    void emptyReportIsForThePeriod()
    {
        // The requested period is kept, not the 7d that an empty JSON object falls back to. The
        // other values match those defaults, including -1 for no quota.
        const UsageReport empty = UsageReport::empty(QStringLiteral("90d"));
        QCOMPARE(empty.period, QStringLiteral("90d"));
        QCOMPARE(empty.totalBytes, 0);
        QCOMPARE(empty.quotaRemaining, -1);
        QVERIFY(empty.plan.isEmpty());
        QVERIFY(empty.series.isEmpty());
    }

    // No field is required here, so an empty object is a valid row with a total of 0. The total is
    // the sum of both directions, 5 + 7 = 12 in the first row, and a field of the wrong type fails
    // the read even when the total doesn't depend on it, as with the host name.
    void usageByNode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<qint64>("total");
        QTest::addRow("all present") << QByteArray(
            R"({"node_id":"n1","hostname":"h","region":"eu","bytes_up":5,"bytes_down":7,)"
            R"("connections":3,"last_seen":"2025-03-01T12:00:00Z"})")
                                     << "" << 12LL;
        QTest::addRow("empty object") << QByteArray("{}") << "" << 0LL;
        QTest::addRow("nulls") << QByteArray(R"({"node_id":null,"bytes_up":null,"last_seen":null,"connections":null})")
                               << "" << 0LL;
        QTest::addRow("empty last_seen") << QByteArray(R"({"last_seen":""})") << "" << 0LL;
        QTest::addRow("unparseable last_seen") << QByteArray(R"({"last_seen":"a while ago"})") << "format" << 0LL;
        QTest::addRow("connections a text") << QByteArray(R"({"connections":"3"})") << "type" << 0LL;
        QTest::addRow("bytes a text") << QByteArray(R"({"bytes_down":"3"})") << "type" << 0LL;
        QTest::addRow("hostname a number") << QByteArray(R"({"hostname":3})") << "type" << 0LL;
        // Each 9.2e18 fits in a qint64, whose limit is about 9.22e18, but their sum of 1.84e19
        // does not. Signed overflow is undefined in C++, so the sum has to be held at the limit
        // without ever being formed in 64 bits.
        QTest::addRow("sum beyond 64 bits is held at the limit")
            << QByteArray(R"({"bytes_up":9.2e18,"bytes_down":9.2e18})") << "" << std::numeric_limits<qint64>::max();
    }

    void usageByNode()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QFETCH(qint64, total);
        UsageByNode row;
        QCOMPARE(outcome([&] { row = UsageByNode::fromJson(object(json)); }), failure);
        if (failure.isEmpty())
            QCOMPARE(row.totalBytes(), total);
    }

    // The value is divided by 1024 until it suits a unit, then shown with two decimals below 10,
    // one below 100 and none from 100 on. Zero and negative counts both read as "0 B".
    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << 0LL << "0 B";
        QTest::addRow("negative") << -5LL << "0 B";
        QTest::addRow("one byte") << 1LL << "1.00 B";
        QTest::addRow("512") << 512LL << "512 B";
        QTest::addRow("1023") << 1023LL << "1023 B";
        QTest::addRow("1024") << 1024LL << "1.00 KB";
        QTest::addRow("1536") << 1536LL << "1.50 KB";
        // 10239 / 1024 is 9.999, still below 10, so two decimals are chosen before rounding lifts
        // the text to 10.00. The exact 10 KB in the next row gets one decimal.
        QTest::addRow("just under 10 KB") << (10 * KB - 1) << "10.00 KB";
        QTest::addRow("10 KB") << 10 * KB << "10.0 KB";
        // The product is cut to 102389 bytes, which is 99.989 KB: below 100, hence one decimal,
        // and rounding then gives 100.0. A true 100 KB has no decimals.
        QTest::addRow("99.99 KB") << qint64(99.99 * KB) << "100.0 KB";
        QTest::addRow("99.9 KB") << qint64(99.9 * KB) << "99.9 KB";
        QTest::addRow("100 KB") << 100 * KB << "100 KB";
        QTest::addRow("10 MB") << 10 * MB << "10.0 MB";
        QTest::addRow("1 GB") << GB << "1.00 GB";
        QTest::addRow("10 GB") << 10 * GB << "10.0 GB";
        QTest::addRow("1023 TB") << 1023 * TB << "1023 TB";
        // TB is the last unit, so the number goes on growing instead: 5 * 1024 = 5120.
        QTest::addRow("5 x 1024^5 stays in TB") << 5 * 1024 * TB << "5120 TB";
        // 2^63 - 1 bytes divided by 2^40 is just under 2^23, and rounding shows it as 8388608.
        QTest::addRow("largest") << std::numeric_limits<qint64>::max() << "8388608 TB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(UsageFigures::formatBytes(bytes), text);
    }

    // The statistics screen hands any number it has to the formatter: one
    // that no 64-bit integer holds reads as nothing, never as a wrapped
    // (undefined) conversion.
    void screenFormatsAnyNumber_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("1536") << 1536.0 << "1.50 KB";
        QTest::addRow("fraction") << 1536.9 << "1.50 KB";
        QTest::addRow("1e300") << 1e300 << "0 B";
        // One more than the largest qint64, and exact as a double. The largest qint64 itself
        // rounds up to this value when converted to double, so a bound check written as "greater
        // than the maximum" would let it through.
        QTest::addRow("2^63") << 9223372036854775808.0 << "0 B";
        QTest::addRow("-1e300") << -1e300 << "0 B";
        // Comparisons of NaN with a number by < or > are false, so a check that only looks for
        // values outside the range would miss it.
        QTest::addRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 B";
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << "0 B";
    }

    void screenFormatsAnyNumber()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(StatsController::formatBytes(bytes), text);
    }

    // User agents often name more than one platform, so the order of the checks decides. The
    // second row holds both Linux and Android and must give the Android icon; the third holds
    // iPhone, Mac OS X and Macintosh and must give the iPhone one. Case doesn't matter, and an
    // agent that matches nothing gets the general device icon.
    void platformIcon_data()
    {
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("icon");
        QTest::addRow("android") << "halvex-android/1 (Linux; Android 14)"
                                 << "android";
        QTest::addRow("android before linux") << "Mozilla/5.0 (Linux; Android 13; Pixel)"
                                              << "android";
        QTest::addRow("iphone before mac") << "Mozilla/5.0 (iPhone; CPU iPhone OS 17 like Mac OS X) Macintosh"
                                           << "iphone";
        QTest::addRow("ios") << "halvex-ios/0.1"
                             << "iphone";
        QTest::addRow("ipad") << "Mozilla/5.0 (iPad; CPU OS 17)"
                              << "tablet";
        QTest::addRow("mac, any case") << "MOZILLA/5.0 (MACINTOSH; INTEL)"
                                       << "laptop-mac";
        QTest::addRow("windows") << "halvex-windows/0.1.14"
                                 << "laptop-windows";
        QTest::addRow("linux") << "halvex-linux/0.1.14"
                               << "laptop-linux";
        QTest::addRow("none of these") << "curl/8.0"
                                       << "device";
        QTest::addRow("empty") << ""
                               << "device";
    }

    void platformIcon()
    {
        QFETCH(QString, userAgent);
        QFETCH(QString, icon);
        QCOMPARE(sessionPlatformIcon(userAgent), icon);
    }

    // The report carries no limit, so it is worked out as used plus remaining, and the fraction is
    // used divided by that limit. 9 GB used with 1 GB left gives 10 GB and 0.9, which already
    // warns. A remaining value of -1 means there is no quota, and the other figures stay at zero.
    void quota_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("warning");
        QTest::addRow("no quota") << 5 * GB << -1LL << false << 0LL << 0.0 << false;
        QTest::addRow("9 of 10 GB warns") << 9 * GB << GB << true << 10 * GB << 0.9 << true;
        // The limit is 8 GB + 2 GB - 1, one byte short of 10 GB, and the fraction comes to about
        // 0.8, so there is no warning.
        QTest::addRow("just under 0.9 does not")
            << 8 * GB << 2 * GB - 1 << true << 10 * GB - 1 << double(8 * GB) / double(10 * GB - 1) << false;
        QTest::addRow("20 GB, 0 remaining: full") << 20 * GB << 0LL << true << 20 * GB << 1.0 << true;
        // With a limit of 0 the division would be 0 / 0, so the fraction has to be set to 0
        // without dividing, and there is no warning although nothing remains.
        QTest::addRow("zero limit") << 0LL << 0LL << true << 0LL << 0.0 << false;
        // Only the fraction is held at 0. The limit still uses the raw value: -10 + 100 = 90.
        QTest::addRow("negative use held at 0") << -10LL << 100LL << true << 90LL << 0.0 << false;
    }

    void quota()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, remaining);
        UsageReport report;
        report.totalBytes = used;
        report.quotaRemaining = remaining;
        const UsageFigures::Quota quota = UsageFigures::quotaOf(report);
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH.
        QTEST(quota.limited, "limited");
        QTEST(quota.limit, "limit");
        QTEST(quota.fraction, "fraction");
        QTEST(quota.warning, "warning");
    }

    void barGeometry_data()
    {
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QList<QRectF>>("bars");
        // 100 wide, 80 high: slot s = 100 / n, bar from i·s + 0.1·s, 0.8·s wide.
        QTest::addRow("no values") << QList<qint64>{} << QList<QRectF>{};
        // Heights are scaled to the largest value. When that is not above 0 there is nothing to
        // scale by and no bars come back, not even the thin lines that zeros get beside a larger
        // value.
        QTest::addRow("seven zeros draw nothing") << QList<qint64>(7, 0) << QList<QRectF>{};
        QTest::addRow("negative maximum draws nothing") << QList<qint64>{-3, -1} << QList<QRectF>{};
        QTest::addRow("one value fills the height") << QList<qint64>{42} << QList<QRectF>{QRectF(10, 0, 80, 80)};
        // Four values make slots of 25, so bars start at 2.5, 27.5, 52.5 and 77.5 and are 20 wide.
        // The largest, 100, takes the full 80; 50 takes 40 and 25 takes 20. y grows downwards, so
        // the top is 80 less the height: 40 for the first bar, 60 for the last, and 79 for the
        // line that keeps the zero visible.
        QTest::addRow("halves, and a zero is a 1-unit line")
            << QList<qint64>{50, 100, 0, 25}
            << QList<QRectF>{QRectF(2.5, 40, 20, 40), QRectF(27.5, 0, 20, 80), QRectF(52.5, 79, 20, 1),
                             QRectF(77.5, 60, 20, 20)};
    }

    void barGeometry()
    {
        QFETCH(QList<qint64>, values);
        QFETCH(QList<QRectF>, bars);
        const QList<QRectF> drawn = UsageFigures::barRects(values, QSizeF(100, 80));
        // QCOMPARE leaves the function on a mismatch, so the loop below can't index past the end
        // of drawn.
        QCOMPARE(drawn.size(), bars.size());
        for (int i = 0; i < bars.size(); ++i) {
            // qFuzzyCompare works relative to the size of its arguments and is of no use near 0. x
            // and y can be 0, as with a bar of full height, so both sides are moved up by 1; the
            // expected widths and heights are at least 1 and need no shift.
            QVERIFY2(qFuzzyCompare(drawn[i].x() + 1, bars[i].x() + 1)
                         && qFuzzyCompare(drawn[i].y() + 1, bars[i].y() + 1)
                         && qFuzzyCompare(drawn[i].width(), bars[i].width())
                         && qFuzzyCompare(drawn[i].height(), bars[i].height()),
                     qPrintable(QStringLiteral("bar %1").arg(i)));
        }
    }

    // Four slots over a width of 100 are 25 wide each, and a slot includes its left edge but not
    // its right one: 24.9 is in slot 0, 25.0 in slot 1, and 100.0 is already outside. Outside on
    // either side gives -1.
    void slotUnderPointer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("slot");
        QTest::addRow("first") << 4 << 0.0 << 0;
        QTest::addRow("gap between bars belongs to the slot") << 4 << 24.9 << 0;
        QTest::addRow("second") << 4 << 25.0 << 1;
        QTest::addRow("last") << 4 << 99.9 << 3;
        QTest::addRow("past the end") << 4 << 100.0 << -1;
        QTest::addRow("before the start") << 4 << -1.0 << -1;
        // With no bars there is no slot width to divide by, so the count has to be checked first.
        QTest::addRow("no bars") << 0 << 10.0 << -1;
    }

    void slotUnderPointer()
    {
        QFETCH(int, count);
        QFETCH(qreal, x);
        QTEST(UsageFigures::slotAt(count, 100, x), "slot");
    }

    void serverRows()
    {
        QList<UsageByNode> rows;
        // 25 rows with totals 1..25 in scrambled order; the 20 largest remain.
        for (int i = 0; i < 25; ++i) {
            UsageByNode row;
            // 7 and 25 share no factor, so the remainder takes each value from 0 to 24 once: i =
            // 0, 1, 2, 3, 4 give 1, 8, 15, 22, 4. The rows therefore have distinct totals, and the
            // order expected below is the only right one.
            const int total = (i * 7) % 25 + 1;
            row.nodeId = QStringLiteral("n%1").arg(total);
            row.hostname = QStringLiteral("host%1").arg(total);
            row.bytesUp = total;
            // Three times the upload, so a row's bytes are four times its number: host25 has 25 +
            // 75 = 100. Sorting by either direction alone would give these rows the same order.
            row.bytesDown = total * 3;
            rows << row;
        }
        UsageByNode bare;
        bare.nodeId = QStringLiteral("node-eu");
        bare.region = QStringLiteral("eu");
        // More than the 100 bytes of host25, so this last-added row has to move to the front, and
        // it becomes the scale for the fractions.
        bare.bytesDown = 1000;
        rows << bare;

        const QList<UsageFigures::NodeRow> top = UsageFigures::topNodes(rows);
        // 26 rows go in and the six smallest, host1 to host6, are dropped, which leaves host7 at
        // the end.
        QCOMPARE(top.size(), 20);
        // No host name: the node id, then the region.
        QCOMPARE(top[0].label, QStringLiteral("node-eu · eu"));
        QCOMPARE(top[0].fraction, 1.0);
        QCOMPARE(top[1].label, QStringLiteral("host25"));
        QCOMPARE(top[1].bytes, 100);
        // The fraction is relative to the busiest row, 100 / 1000, not to the sum of the rows.
        QCOMPARE(top[1].fraction, 0.1);
        QCOMPARE(top.last().label, QStringLiteral("host7"));
        for (int i = 1; i < top.size(); ++i)
            QVERIFY(top[i - 1].bytes >= top[i].bytes);
    }

    void serverRowsWithNothingUsed()
    {
        UsageByNode row;
        row.hostname = QStringLiteral("quiet");
        // The same row twice: both stay in the list, as rows with equal names are not merged.
        const QList<UsageFigures::NodeRow> top = UsageFigures::topNodes({row, row});
        QCOMPARE(top.size(), 2);
        // The largest total is 0 here, so dividing by it would give NaN; the fraction has to be 0
        // instead.
        QCOMPARE(top[0].fraction, 0.0);
        // An empty list has no largest row to scale by and must simply give an empty list.
        QVERIFY(UsageFigures::topNodes({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDevicesUsageLogic)
#include "tst_devices_usage_logic.moc"
