// SPDX-License-Identifier: MIT
// Devices, sessions and usage against the account server emulator: what the
// holder gives on success and on failure (passed on, empty, false), ids that
// stay one path segment, ending this client's own session, and the usage
// controller's handling of overlapping and orphaned loads.
#include "screens/devices/DevicesController.h"
#include "screens/devices/SessionsController.h"
#include "screens/stats/StatsController.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "support/AccountRig.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// These paths also pick which endpoint a forced status, a delay or a request count applies to, so
// they hold the full path, including the /api that the recorder's base URL below ends with.
const QString DevicesPath = QStringLiteral("/api/v1/me/devices");
const QString SessionsPath = QStringLiteral("/api/v1/me/sessions");
const QString UsagePath = QStringLiteral("/api/v1/me/usage");
const QString ByNodePath = QStringLiteral("/api/v1/me/usage/by-node");
// The LL suffix makes the whole product 64-bit. The 9 * GB used below is 9663676416, which does
// not fit in a 32-bit int.
constexpr qint64 GB = 1024LL * 1024 * 1024;

// Answers every request with 204 and keeps the request lines it saw.
class RequestLineRecorder : public QObject {
public:
    // Listens on a port the system picks, so runs side by side do not collide. All the work
    // happens in slots, so the recorder answers only while the test's event loop runs.
    RequestLineRecorder()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until it gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, with one readyRead for each. The bytes are
                    // gathered per socket until the blank line that ends the headers is there.
                    m_seen[socket] += socket->readAll();
                    if (!m_seen[socket].contains("\r\n\r\n"))
                        return;
                    // The line is kept as it came over the wire, with percent escapes not decoded,
                    // because the escapes are what the test compares.
                    lines << QString::fromLatin1(m_seen[socket].left(m_seen[socket].indexOf("\r\n")));
                    // Connection: close makes the client open a new connection for its next
                    // request. On a reused socket the buffer would still start with the first
                    // request, and that line would be recorded twice.
                    socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // The socket closes only after the pending answer has been written.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()); }

    QStringList lines;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_seen;
};

} // namespace

// One emulator serves the whole run, and each test drives a real account holder against it. Tests
// that script data or faults for an account take a new one from signedIn(), while those that need
// existing traffic share the one from demo(). Faults and counters live in the emulator, so init()
// wipes them between tests, but accounts and the demo sign-in stay.
class TestDevicesUsageHttp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so a row never
    // meets the fault of the row before it.
    void init();

    void devicesInServerOrderWithAndWithoutNames();
    void devicesFailureIsPassedOn();
    void failuresBecomeEmptyOrFalse_data();
    void failuresBecomeEmptyOrFalse();
    void withoutSessionNothingIsAsked();
    void removingADeviceAndEndingASession();
    void idsStayOnePathSegment_data();
    void idsStayOnePathSegment();
    void sessionsWithAndWithoutLastUse();
    void usageSeriesForEveryPeriod_data();
    void usageSeriesForEveryPeriod();
    void scriptedUsageAndServers();
    void endingOwnSessionSignsOutAtTheProfilePull();
    void devicesControllerShowsTheFailureText();
    void periodSwitchWhileALoadRuns();
    void resultsAfterTheScreenClosedAreDropped();

private:
    std::unique_ptr<AccountRig> signedIn();
    AccountRig *demo();
    // Talks to the emulator directly, past the account holder, to script what it will answer.
    // Nothing is checked here; a script that did not take effect shows in the comparisons that
    // follow.
    void control(const QString &path, const QJsonObject &body) { m_server.call("POST", path, body); }

    DevServer m_server;
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    // The bridge is built from m_ffi, so it has to stay declared after it: members are constructed
    // in declaration order.
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;
    int m_accounts = 0;
    // The address of the account signedIn() made last, which control() bodies use to name their
    // target. demo() leaves it alone.
    QString m_email;
    // Declared last so that it is destroyed first, while the bridge and the server its rig was
    // built with still exist.
    std::unique_ptr<AccountRig> m_demo;
};

void TestDevicesUsageHttp::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
    // A failure in initTestCase() makes Qt Test skip all the test functions, so none of them runs
    // without an emulator.
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
}

void TestDevicesUsageHttp::init()
{
    // Needed even after a passing test: a fault may be set for more requests than the test makes.
    // The counters start at zero because several tests compare exact request counts.
    m_server.clearFaults();
    m_server.resetCounters();
    m_core.reset();
}

// Gives the caller a rig with an account of its own, so scripted devices, sessions and usage
// cannot leak into another test. The caller owns the rig, and it must go before the fixture's
// bridge does.
std::unique_ptr<AccountRig> TestDevicesUsageHttp::signedIn()
{
    auto rig = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
    m_email = QStringLiteral("devices%1@example.com").arg(++m_accounts);
    rig->signUp(m_email);
    // The profile pull that follows a sign-in runs on its own; it ends
    // before the holder may go.
    [&] { QVERIFY(QTest::qWaitFor([&] { return rig->account->me().has_value(); }, 10000)); }();
    // QVERIFY leaves by a plain return, which a function with a return value cannot contain, hence
    // the lambda around it. After a timeout the test is marked as failed, but the rig is still
    // returned and the test body goes on.
    return rig;
}

// Builds the rig on first use and hands out the same one afterwards. The pointer stays owned by
// m_demo, so callers must not delete it or sign it out.
AccountRig *TestDevicesUsageHttp::demo()
{
    // Signed in once: every sign-in registers a device, and the demo
    // account's device limit is soon reached.
    if (!m_demo) {
        m_demo = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
        m_demo->signIn(QStringLiteral("demo@halvex.test"), QStringLiteral("demo-password-1"));
        [this] { QVERIFY(QTest::qWaitFor([this] { return m_demo->account->me().has_value(); }, 10000)); }();
    }
    return m_demo.get();
}

void TestDevicesUsageHttp::devicesInServerOrderWithAndWithoutNames()
{
    auto rig = signedIn();
    // The offsets are negative, so -60 is one minute ago and -7200 two hours ago. dev_b comes
    // first although dev_a is lower by id, which would expose sorting by id.
    control(
        QStringLiteral("/__control/accounts/devices"),
        {{"account", m_email},
         {"devices", QJsonArray{QJsonObject{{"id", "dev_b"}, {"name", "Work laptop"}, {"last_seen_seconds_ago", -60}},
                                QJsonObject{{"id", "dev_a"}, {"last_seen_seconds_ago", -7200}}}}});
    const QList<TunnelDevice> devices = AwaitTask::run(rig->account->listDevices());
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0].id, QStringLiteral("dev_b"));
    QCOMPARE(devices[0].name, QStringLiteral("Work laptop"));
    QCOMPARE(devices[1].id, QStringLiteral("dev_a"));
    // A device sent without a name is still listed, with an empty name rather than a made-up one.
    QCOMPARE(devices[1].name, QString());
    QVERIFY(devices[0].lastSeen > devices[1].lastSeen);
}

void TestDevicesUsageHttp::devicesFailureIsPassedOn()
{
    auto rig = signedIn();
    // Limited to one GET and sent as plain text, so the body itself must turn up in the
    // exception's message.
    m_server.forceStatus(DevicesPath, 500, 1, QStringLiteral("boom"), QStringLiteral("GET"),
                         QStringLiteral("text/plain"));
    try {
        AwaitTask::run(rig->account->listDevices());
        // QFAIL records the failure and returns; it throws nothing, so the handler below does not
        // see it. An exception of another type is not caught here and fails the test too.
        QFAIL("the failure was swallowed");
    } catch (const ApiException &error) {
        QCOMPARE(error.statusCode(), 500);
        QCOMPARE(error.toString(), QStringLiteral("ApiException(500): HTTP 500: boom"));
    }
}

void TestDevicesUsageHttp::failuresBecomeEmptyOrFalse_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addRow("sessions 500") << SessionsPath << 500 << "{}";
    // Status 200 alone is not success: an unreadable body or a bad date inside valid JSON must end
    // in the same empty result as a 500.
    QTest::addRow("sessions bad JSON") << SessionsPath << 200 << "{not json";
    QTest::addRow("sessions with a bad date")
        << SessionsPath << 200 << R"({"sessions":[{"id":"s","created_at":"x","expires_at":"2030-01-01T00:00:00Z"}]})";
    QTest::addRow("usage 503") << UsagePath << 503 << "{}";
    QTest::addRow("usage with a bad ts") << UsagePath << 200 << R"({"total_bytes":5,"series":[{"ts":"nope"}]})";
    QTest::addRow("by-node 500") << ByNodePath << 500 << "{}";
    QTest::addRow("by-node with a bad last_seen") << ByNodePath << 200 << R"({"rows":[{"last_seen":"nope"}]})";
    // The removal path ends in an id, so the rule uses a wildcard for the last segment.
    QTest::addRow("device removal 500") << DevicesPath + QStringLiteral("/*") << 500 << "{}";
    QTest::addRow("ending a session 500") << SessionsPath + QStringLiteral("/*") << 500 << "{}";
}

void TestDevicesUsageHttp::failuresBecomeEmptyOrFalse()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, body);
    auto rig = signedIn();
    // Set after signedIn(), so the sign-up and the profile pull have already gone through
    // undisturbed.
    m_server.forceStatus(path, status, -1, body, {}, QStringLiteral("application/json"));
    AccountProvider &account = *rig->account;
    // The call stands left of the ||, so it runs for every row. Only the rows that break this
    // endpoint need an empty list; in the others the account's own session may be listed.
    QVERIFY(AwaitTask::run(account.listSessions()).isEmpty() || path != SessionsPath);
    // Also asked in every row but compared only when the usage endpoint is the broken one. The
    // empty report must still carry the period that was asked for.
    const UsageReport report = AwaitTask::run(account.getUsage(QStringLiteral("30d")));
    if (path == UsagePath)
        QCOMPARE(report, UsageReport::empty(QStringLiteral("30d")));
    if (path == ByNodePath)
        QVERIFY(AwaitTask::run(account.getUsageByNode(QStringLiteral("1d"))).isEmpty());
    // The added slash separates the removal row from one that would name the plain list path.
    if (path.startsWith(DevicesPath + QLatin1Char('/')))
        QVERIFY(!AwaitTask::run(account.deleteDevice(QStringLiteral("dev_x"))));
    if (path.startsWith(SessionsPath + QLatin1Char('/')))
        QVERIFY(!AwaitTask::run(account.revokeSession(QStringLiteral("ses_x"))));
    QVERIFY2(m_server.totalRequests() > 0, "the failing endpoint was never asked");
    // None of these failures ends the session.
    QVERIFY(account.signedIn());
}

void TestDevicesUsageHttp::withoutSessionNothingIsAsked()
{
    AccountRig rig(m_server.apiBaseUrl(), m_bridge);
    AccountProvider &account = *rig.account;
    // Reset after the rig is built, so that only the calls below can raise the count compared at
    // the end.
    m_server.resetCounters();
    // Without a session the device list is empty and does not throw, unlike a server failure on
    // the same call, which is passed on.
    QVERIFY(AwaitTask::run(account.listDevices()).isEmpty());
    QVERIFY(!AwaitTask::run(account.deleteDevice(QStringLiteral("d"))));
    QVERIFY(AwaitTask::run(account.listSessions()).isEmpty());
    QVERIFY(!AwaitTask::run(account.revokeSession(QStringLiteral("s"))));
    QCOMPARE(AwaitTask::run(account.getUsage(QStringLiteral("1d"))), UsageReport::empty(QStringLiteral("1d")));
    QVERIFY(AwaitTask::run(account.getUsageByNode(QStringLiteral("1d"))).isEmpty());
    QCOMPARE(m_server.totalRequests(), 0);
}

void TestDevicesUsageHttp::removingADeviceAndEndingASession()
{
    auto rig = signedIn();
    AccountProvider &account = *rig->account;
    control(
        QStringLiteral("/__control/accounts/devices"),
        {{"account", m_email}, {"devices", QJsonArray{QJsonObject{{"id", "dev_1"}}, QJsonObject{{"id", "dev_2"}}}}});
    // Scripted sessions are added to the one this client signed in with, so the list below has two
    // entries. Scripted devices are the account's whole list instead: two are set, and one is left
    // after the removal.
    control(
        QStringLiteral("/__control/accounts/sessions"),
        {{"account", m_email}, {"sessions", QJsonArray{QJsonObject{{"id", "ses_other"}, {"device_label", "Tablet"}}}}});

    QVERIFY(AwaitTask::run(account.deleteDevice(QStringLiteral("dev_1"))));
    QCOMPARE(AwaitTask::run(account.listDevices()).size(), 1);
    // Already gone: the server answers 404.
    QVERIFY(!AwaitTask::run(account.deleteDevice(QStringLiteral("dev_1"))));

    QCOMPARE(AwaitTask::run(account.listSessions()).size(), 2);
    QVERIFY(AwaitTask::run(account.revokeSession(QStringLiteral("ses_other"))));
    QCOMPARE(AwaitTask::run(account.listSessions()).size(), 1);
    // A second attempt on the same id gives false, so true means that this very call ended the
    // session.
    QVERIFY(!AwaitTask::run(account.revokeSession(QStringLiteral("ses_other"))));
}

void TestDevicesUsageHttp::idsStayOnePathSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment");
    QTest::addRow("plain") << "dev_1"
                           << "dev_1";
    // The dots may stay as they are: with the slashes escaped, the text is one segment and not a
    // step up to another endpoint.
    QTest::addRow("slash and dots") << "../sessions/ses_1"
                                    << "..%2Fsessions%2Fses_1";
    // Left raw, the ? would start a query and the # a fragment, and the server would see only "a"
    // as the id.
    QTest::addRow("query and fragment") << "a?b=c&d#e"
                                        << "a%3Fb%3Dc%26d%23e";
    // The percent sign is escaped as well, so %2F goes out as %252F and decodes once to the
    // original text, not to a slash.
    QTest::addRow("blank and percent") << "a b%2F"
                                       << "a%20b%252F";
}

void TestDevicesUsageHttp::idsStayOnePathSegment()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    RequestLineRecorder recorder;
    // Uses the service directly with a token passed by hand, so no sign-in or renewal request gets
    // in among the recorded lines.
    const std::shared_ptr<AccountService> service = AccountService::create(
        recorder.baseUrl(), QStringLiteral("Windows"), [] { return QDateTime::currentDateTime(); });
    AwaitTask::run(service->deleteDevice(QStringLiteral("token"), id));
    // Each call is awaited before the next one starts, which fixes the order of the recorded lines
    // that the comparisons rely on.
    AwaitTask::run(service->revokeSession(QStringLiteral("token"), id));
    try {
        // The id is passed as the period here, so the same escaping is checked for a query value.
        AwaitTask::run(service->getUsage(QStringLiteral("token"), id));
    } catch (const std::exception &) {
        // The recorder's 204 carries no report; only the request line counts.
    }
    // value() gives an empty string when a line is missing, so a request that was never sent fails
    // the comparison and does not index past the end.
    QCOMPARE(recorder.lines.value(0), QStringLiteral("DELETE /api/v1/me/devices/%1 HTTP/1.1").arg(segment));
    QCOMPARE(recorder.lines.value(1), QStringLiteral("DELETE /api/v1/me/sessions/%1 HTTP/1.1").arg(segment));
    QCOMPARE(recorder.lines.value(2), QStringLiteral("GET /api/v1/me/usage?period=%1 HTTP/1.1").arg(segment));
}

void TestDevicesUsageHttp::sessionsWithAndWithoutLastUse()
{
    auto rig = signedIn();
    control(QStringLiteral("/__control/accounts/sessions"),
            {{"account", m_email},
             {"sessions", QJsonArray{QJsonObject{{"id", "ses_used"},
                                                 {"device_label", "Pixel"},
                                                 {"ip_address", "203.0.113.5"},
                                                 {"user_agent", "halvex-android/1 (Android 14)"},
                                                 {"created_at_seconds_ago", -86400},
                                                 {"last_used_at_seconds_ago", -600}},
                                     QJsonObject{{"id", "ses_fresh"}, {"created_at_seconds_ago", -7200}}}}});
    const QList<DeviceSession> sessions = AwaitTask::run(rig->account->listSessions());
    // Two scripted sessions plus the client's own.
    QCOMPARE(sessions.size(), 3);
    // Looked up by id because this test sets no rule for the order of the list.
    QMap<QString, DeviceSession> byId;
    for (const DeviceSession &session : sessions)
        byId.insert(session.id, session);
    QVERIFY(byId.contains(QStringLiteral("ses_used")) && byId.contains(QStringLiteral("ses_fresh")));
    const DeviceSession used = byId.value(QStringLiteral("ses_used"));
    QCOMPARE(used.deviceLabel, QStringLiteral("Pixel"));
    QCOMPARE(used.ipAddress, QStringLiteral("203.0.113.5"));
    QVERIFY(used.lastUsedAt.has_value());
    // The difference from the scripted 600 seconds may be up to a minute, for the time the test
    // itself takes. An age of 603 seconds gives 3 and passes.
    QVERIFY(qAbs(used.lastUsedAt->secsTo(QDateTime::currentDateTimeUtc()) - 600) < 60);
    const DeviceSession fresh = byId.value(QStringLiteral("ses_fresh"));
    QVERIFY(!fresh.lastUsedAt.has_value());
    // With no last use, the age counts from the creation time.
    QCOMPARE(fresh.ageFrom(), fresh.createdAt);
    // This client's own session is listed too, with its last use.
    const auto own = std::find_if(sessions.begin(), sessions.end(), [](const DeviceSession &s) {
        return s.id != QLatin1String("ses_used") && s.id != QLatin1String("ses_fresh");
    });
    // Checked before the iterator is used; QVERIFY returns on failure, so the end iterator is
    // never dereferenced.
    QVERIFY(own != sessions.end());
    QVERIFY(own->lastUsedAt.has_value());
}

void TestDevicesUsageHttp::usageSeriesForEveryPeriod_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("points");
    // One day is split into 24 hourly points, while the longer periods have one point per day.
    QTest::addRow("1d: hours") << "1d" << 24;
    QTest::addRow("7d") << "7d" << 7;
    QTest::addRow("30d") << "30d" << 30;
    QTest::addRow("90d") << "90d" << 90;
}

void TestDevicesUsageHttp::usageSeriesForEveryPeriod()
{
    QFETCH(QString, period);
    QFETCH(int, points);
    // The demo account is used because a new one has no traffic, and its series would be empty.
    auto rig = demo();
    const UsageReport report = AwaitTask::run(rig->account->getUsage(period));
    QCOMPARE(report.period, period);
    QCOMPARE(report.series.size(), points);
    QVERIFY(report.totalBytes > 0);
    // The demo's plan is paid: no quota.
    QVERIFY(!report.hasQuota());
    const QList<UsageByNode> rows = AwaitTask::run(rig->account->getUsageByNode(period));
    QVERIFY(rows.size() >= 3);
    for (const UsageByNode &row : rows)
        QVERIFY(!row.hostname.isEmpty() && row.totalBytes() > 0);
}

void TestDevicesUsageHttp::scriptedUsageAndServers()
{
    auto rig = signedIn();
    // A new account has no traffic yet.
    const UsageReport fresh = AwaitTask::run(rig->account->getUsage(QStringLiteral("7d")));
    QCOMPARE(fresh.totalBytes, 0);
    QVERIFY(fresh.series.isEmpty());

    // The series is given as bare numbers. They become the bytes of each point in order, so the
    // third point holds 3, and the timestamps come out rising.
    control(QStringLiteral("/__control/accounts/usage"),
            {{"account", m_email},
             {"usage", QJsonObject{{"total_bytes", 9 * GB},
                                   {"quota_remaining", GB},
                                   {"plan", "basic"},
                                   {"series", QJsonArray{1, 2, 3}}}},
             {"rows", QJsonArray{QJsonObject{{"node_id", "n1"}, {"region", "eu"}, {"bytes_down", 10}}}}});
    const UsageReport report = AwaitTask::run(rig->account->getUsage(QStringLiteral("30d")));
    // The script names no period, so this value follows the request.
    QCOMPARE(report.period, QStringLiteral("30d"));
    QCOMPARE(report.totalBytes, 9 * GB);
    QCOMPARE(report.quotaRemaining, GB);
    QCOMPARE(report.plan, QStringLiteral("basic"));
    QCOMPARE(report.series.size(), 3);
    QCOMPARE(report.series[2].bytes, 3);
    QVERIFY(report.series[1].ts < report.series[2].ts);
    const QList<UsageByNode> rows = AwaitTask::run(rig->account->getUsageByNode(QStringLiteral("30d")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].nodeId, QStringLiteral("n1"));
    // Requests are kept by path, so the by-node call made in between does not replace the usage
    // request looked up here.
    QCOMPARE(m_server.lastRequest(UsagePath).value("query").toObject().value("period").toString(),
             QStringLiteral("30d"));
}

// Ending the session this client is signed in with: the list that follows
// reads as empty, and the profile pull that follows meets the refused
// renewal and signs the user out.
void TestDevicesUsageHttp::endingOwnSessionSignsOutAtTheProfilePull()
{
    auto rig = signedIn();
    const QList<DeviceSession> mine = AwaitTask::run(rig->account->listSessions());
    // A new account has exactly one session, so mine[0] is surely the one this client is using.
    QCOMPARE(mine.size(), 1);

    SessionsController controller;
    controller.setAccount(rig->account.get());
    // Both spies are attached before the revoke, so no signal can be missed.
    QSignalSpy finished(&controller, &SessionsController::revokeFinished);
    QSignalSpy reloaded(&controller, &LoadingController::reloaded);
    controller.revoke(mine[0].id);
    QTRY_COMPARE(finished.size(), 1);
    // The revoke itself succeeds; the loss of the session only shows in the requests after it.
    QCOMPARE(finished[0][0].toBool(), true);
    QTRY_VERIFY(!rig->account->signedIn());
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(controller.sessions()->rowCount(), 0);
    // The holder turns a failed session list into an empty one, so the controller sees no error to
    // show.
    QVERIFY(!controller.failed());
    QVERIFY(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")) >= 1);
}

void TestDevicesUsageHttp::devicesControllerShowsTheFailureText()
{
    auto rig = signedIn();
    DevicesController controller;
    controller.setAccount(rig->account.get());
    m_server.forceStatus(DevicesPath, 500, 1, QStringLiteral("down for maintenance"), QStringLiteral("GET"),
                         QStringLiteral("text/plain"));
    controller.reload();
    // The flag is set within reload() itself, before the event loop runs and any answer can
    // arrive.
    QVERIFY(controller.loading());
    // A load that failed counts as loaded too; failed() tells the two outcomes apart.
    QTRY_VERIFY(controller.loaded());
    QVERIFY(controller.failed());
    QCOMPARE(controller.errorText(), QStringLiteral("ApiException(500): HTTP 500: down for maintenance"));

    // The next load succeeds and clears the text.
    controller.reload();
    // loaded() has been true since the first load, so the end of the second one is read from
    // loading().
    QTRY_VERIFY(!controller.loading());
    QVERIFY(!controller.failed());
    QVERIFY(controller.errorText().isEmpty());
}

void TestDevicesUsageHttp::periodSwitchWhileALoadRuns()
{
    auto rig = demo();
    StatsController stats;
    stats.setAccount(rig->account.get());
    QCOMPARE(stats.period(), QStringLiteral("7d"));
    // The 7-day answer is slow; the 30-day one overtakes it.
    m_server.delay(UsagePath, 500, 1);
    stats.reload();
    // Waits until the 7-day request has reached the server and used up the delay. Switching
    // earlier could let the 30-day request take it.
    QTRY_COMPARE(m_server.requestCount(UsagePath), 1);
    stats.setPeriod(QStringLiteral("30d"));
    // loading() follows the newest load alone, so it turns false while the slow one is still
    // counted in runningLoads().
    QTRY_VERIFY(!stats.loading());
    QCOMPARE(stats.reportPeriod(), QStringLiteral("30d"));
    // The number of points shows whose data is held: 30 for the new period, where the late answer
    // would bring 7.
    QCOMPARE(stats.points().size(), 30);
    // The slow answer arrives and is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(stats.runningLoads(), 0, 5000);
    QCOMPARE(stats.reportPeriod(), QStringLiteral("30d"));
    QCOMPARE(stats.points().size(), 30);
    // It did not go on to ask for its per-server rows either.
    QCOMPARE(m_server.requestCount(ByNodePath), 1);

    // Picking the selected period again does nothing.
    stats.setPeriod(QStringLiteral("30d"));
    QVERIFY(!stats.loading());
    // One request for 7 days and one for 30; the repeated choice added none.
    QCOMPARE(m_server.requestCount(UsagePath), 2);
}

void TestDevicesUsageHttp::resultsAfterTheScreenClosedAreDropped()
{
    auto rig = demo();
    auto stats = std::make_unique<StatsController>();
    stats->setAccount(rig->account.get());
    m_server.delay(UsagePath, 300, 1);
    stats->reload();
    // The request must be under way before the controller goes, or there would be no late answer
    // to test.
    QTRY_COMPARE(m_server.requestCount(UsagePath), 1);
    // Destroys the controller in the middle of its load. The 600 ms wait below outlasts the 300 ms
    // delay, so the answer arrives within the test.
    stats.reset();
    // The answer lands on nothing: no per-server request follows, nothing
    // crashes (the sanitizer build checks the memory).
    QTest::qWait(600);
    QCOMPARE(m_server.requestCount(ByNodePath), 0);
    // The account holder outlives the screen, and the demo rig is shared, so its session has to
    // survive this.
    QVERIFY(rig->account->signedIn());
}

QTEST_MAIN(TestDevicesUsageHttp)
#include "tst_devices_usage_http.moc"
