// SPDX-License-Identifier: MIT
// The devices, sessions and usage screens as a signed-in user drives them
// against the account server emulator: the account rows that open them,
// lists with their error and empty views, the remove and end dialogs with
// cancel and confirm, the QR action, the usage quota card, chart and
// server rows, and ending this client's own session.
//
// One window and one emulator serve every case: the account's devices,
// sessions and usage are set through test control before each one.
#include "services/account/QrLoginLink.h"
#include "services/host/UserAgent.h"

#include "support/AccountUiDriver.h"
#include "support/MappedFiles.h"
#include "theme/Theme.h"

#include <QAccessible>
#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

// Each case sets the account's data over the emulator's control endpoints, opens a screen by
// clicking its account row, then checks what the window shows and how many requests reached the
// server. Setup has to come before opening, because a screen loads its data as it opens. init()
// puts the server back to empty data, no faults and zero counters, and cleanup() closes whatever
// screens the case left open, so cases share one signed-in window without seeing each other's
// state. Qt Test runs the slots in the order of declaration, which the last case depends on
// because it ends the shared sign-in.
const QString DevicesPath = QStringLiteral("/api/v1/me/devices");
const QString SessionsPath = QStringLiteral("/api/v1/me/sessions");
const QString UsagePath = QStringLiteral("/api/v1/me/usage");
const QString Email = QStringLiteral("screens@example.com");
const QString Password = QStringLiteral("correct horse 1");
// A 64-bit constant, since 3 * GB is already past the range of a 32-bit int. Sizes on the screens
// are in powers of 1024, so 3 * GB reads as "3.00 GB".
constexpr qint64 GB = 1024LL * 1024 * 1024;

} // namespace

// Holds the fixture shared by all cases. A new case that needs the signed-in account must be
// declared before endingOwnSessionShowsTheSignInScreen, and one that changes server data can rely
// on init() to undo it.
class TestDevicesScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void accountRowsOpenTheirScreens_data();
    void accountRowsOpenTheirScreens();
    void devicesListNamelessDeviceAndRemoval();
    void devicesErrorTextThenEmptyAfterPull();
    void sessionsEmptyOnErrorThenRowsAfterPull();
    void endingASessionAsksFirst();
    void qrActionRejectsOtherTextsAndApprovesSignIns();
    void usageQuotaCard_data();
    void usageQuotaCard();
    void usageChartTellsTheChosenBar();
    void usageServersAndNoData();
    void endingOwnSessionShowsTheSignInScreen();

private:
    // Posts a test-control request for the test account. The body is taken by value so that the
    // account can be added to it, and the call's result is not looked at; a setting that did not
    // take shows up later as a failed check on the screen.
    void control(const QString &path, QJsonObject body)
    {
        body.insert(QStringLiteral("account"), Email);
        m_server.call("POST", path, body);
    }
    void openFromAccount(const QString &row, const QString &screen);
    void closeScreens();
    QString text(const QString &name) const { return m_ui->read(name, "text").toString(); }
    // The named item inside the row called row.
    QQuickItem *inRow(const QString &row, const QString &name) const;
    // A property of the popup called name (popups are not items).
    QVariant popupProperty(const QString &name, const char *property) const
    {
        // Searches the window's QObject tree by object name. A popup that is not there gives an
        // invalid QVariant, which reads as an empty string or false in the callers.
        QObject *popup = m_ui->rig->window()->findChild<QObject *>(name);
        return popup ? popup->property(property) : QVariant();
    }

    // Declared before m_ui, so it is destroyed after it: the client built on this server goes away
    // first.
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
};

// Starts the server, then the client, registers the account and leaves the window on the account
// page, where every case begins. If a check fails here, Qt Test runs none of the cases.
void TestDevicesScreens::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_ui_test"));
    QVERIFY(m_ui->start());
    QVERIFY(AwaitTask::run(m_ui->account().registerAccount(Email, QStringLiteral("en"), Password)));
    QVERIFY(m_ui->waitForMain());
    QVERIFY(m_ui->openAccount());
}

// Runs before each case and before each row of a data-driven one. Faults go first, since a case
// may leave some that are still active, and the counters are reset last so that the requests made
// here do not count. The empty session list does not remove this client's own session, which still
// shows as sessionRow0.
void TestDevicesScreens::init()
{
    m_server.clearFaults();
    control(QStringLiteral("/__control/accounts/devices"), {{"devices", QJsonArray()}});
    control(QStringLiteral("/__control/accounts/sessions"), {{"sessions", QJsonArray()}});
    control(QStringLiteral("/__control/accounts/usage"), {});
    m_server.resetCounters();
}

// Qt Test calls this after a failed case too, so a check that stops halfway does not leave its
// screen open for the next one.
void TestDevicesScreens::cleanup()
{
    closeScreens();
}

void TestDevicesScreens::cleanupTestCase()
{
    // Takes the client down while the server still runs, rather than leaving it to the destructor
    // of the test object.
    m_ui.reset();
}

// Closes the top screen until the stack's depth is 0. Each close has to settle before the depth is
// read again. The limit of five rounds ends the loop even if the depth never drops, and a window
// without mainScreen has nothing to close.
void TestDevicesScreens::closeScreens()
{
    QQuickItem *main = m_ui->item(QStringLiteral("mainScreen"));
    for (int i = 0; main && i < 5 && m_ui->read(QStringLiteral("screenStack"), "depth").toInt() > 0; ++i) {
        QMetaObject::invokeMethod(main, "closeScreen");
        QVERIFY(m_ui->stackSettled());
    }
}

// Goes from the account page to a screen and waits until the transition is over, as clicks during
// it could miss. By default a failed check returns only from this helper: the case is marked as
// failed but its own next lines still run.
void TestDevicesScreens::openFromAccount(const QString &row, const QString &screen)
{
    QVERIFY(m_ui->clickWhenShown(row));
    QTRY_VERIFY(m_ui->shown(screen));
    QVERIFY(m_ui->stackSettled());
}

// Rows repeat the same child names, such as rowTitle, so a search of the whole window could not
// tell them apart. The result is the first match inside the row, or null if the row or the child
// is missing. Callers use the result at once, so they must wait for the row first.
QQuickItem *TestDevicesScreens::inRow(const QString &row, const QString &name) const
{
    QQuickItem *container = m_ui->item(row);
    if (!container)
        return nullptr;
    QList<QQuickItem *> found;
    collectItems(container, name, found);
    return found.isEmpty() ? nullptr : found.first();
}

void TestDevicesScreens::accountRowsOpenTheirScreens_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("title");
    QTest::addRow("usage") << "accountUsage"
                           << "statsScreen"
                           << "Usage";
    QTest::addRow("devices") << "accountDevices"
                             << "devicesScreen"
                             << "My devices";
    QTest::addRow("sessions") << "accountSessions"
                              << "sessionsScreen"
                              << "Active sessions";
}

void TestDevicesScreens::accountRowsOpenTheirScreens()
{
    QFETCH(QString, row);
    QFETCH(QString, screen);
    QFETCH(QString, title);
    // The row has to be enabled before the click; otherwise a failure to open would say little
    // about its cause.
    QVERIFY(m_ui->read(row, "enabled").toBool());
    openFromAccount(row, screen);
    QCOMPARE(m_ui->read(screen, "title").toString(), title);
    // The back button leads home again.
    QVERIFY(m_ui->click(QStringLiteral("screenBack")));
    QTRY_VERIFY(!m_ui->shown(screen));
}

void TestDevicesScreens::devicesListNamelessDeviceAndRemoval()
{
    // Times are offsets in seconds from now, negative for the past: -7200 is 2 hours and shows as
    // "2h ago", -3 * 86400 shows as "3d ago". The second device has no name, so that the
    // replacement title gets tested.
    control(QStringLiteral("/__control/accounts/devices"),
            {{"devices",
              QJsonArray{QJsonObject{{"id", "dev_work"}, {"name", "Work laptop"}, {"last_seen_seconds_ago", -7200}},
                         QJsonObject{{"id", "dev_spare"}, {"last_seen_seconds_ago", -3 * 86400}}}}});
    openFromAccount(QStringLiteral("accountDevices"), QStringLiteral("devicesScreen"));
    // Waiting for the last row means the list has loaded, so both rows can be read without further
    // waits.
    QTRY_VERIFY(m_ui->shown(QStringLiteral("deviceRow1")));
    QCOMPARE(inRow(QStringLiteral("deviceRow0"), QStringLiteral("rowTitle"))->property("text").toString(),
             QStringLiteral("Work laptop"));
    QCOMPARE(inRow(QStringLiteral("deviceRow0"), QStringLiteral("rowLine1"))->property("text").toString(),
             QStringLiteral("2h ago"));
    QCOMPARE(inRow(QStringLiteral("deviceRow1"), QStringLiteral("rowTitle"))->property("text").toString(),
             QStringLiteral("Unnamed device"));
    QCOMPARE(inRow(QStringLiteral("deviceRow1"), QStringLiteral("rowLine1"))->property("text").toString(),
             QStringLiteral("3d ago"));

    // Cancel sends nothing and does not reload.
    const int listed = m_server.requestCount(DevicesPath);
    QVERIFY(m_ui->click(QStringLiteral("deviceRemove1")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("deviceRemoveDialog")));
    QCOMPARE(popupProperty(QStringLiteral("deviceRemoveDialog"), "title").toString(),
             QStringLiteral("Remove this device?"));
    // The dialog uses the same replacement name as the row, not the device's id.
    QCOMPARE(text(QStringLiteral("deviceRemoveBody")),
             QStringLiteral("The record for Unnamed device will be removed; the next connection will re-register it."));
    QVERIFY(m_ui->click(QStringLiteral("deviceRemoveCancel")));
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("deviceRemoveDialog")));
    // Requests are counted by exact path: a removal counts under the device's own path and a
    // reload under DevicesPath, so the two checks tell them apart.
    QCOMPARE(m_server.requestCount(DevicesPath + QStringLiteral("/dev_spare")), 0);
    QCOMPARE(m_server.requestCount(DevicesPath), listed);

    // Remove: the request, the message, the reload.
    QVERIFY(m_ui->click(QStringLiteral("deviceRemove1")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("deviceRemoveDialog")));
    QVERIFY(m_ui->click(QStringLiteral("deviceRemoveConfirm")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Device removed"));
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("deviceRemoveDialog")));
    QCOMPARE(m_server.requestCount(DevicesPath + QStringLiteral("/dev_spare")), 1);
    // The reload follows the removal on its own time, hence the wait. One removal adds exactly one
    // list request.
    QTRY_COMPARE(m_server.requestCount(DevicesPath), listed + 1);
    // Asks for the item itself, not only whether it is visible: the row has to leave the list, not
    // just be hidden.
    QTRY_VERIFY(!m_ui->item(QStringLiteral("deviceRow1")));
    QVERIFY(m_ui->shown(QStringLiteral("deviceRow0")));

    // A refused removal says so and reloads too.
    m_server.forceStatus(DevicesPath + QStringLiteral("/*"), 500, 1);
    QVERIFY(m_ui->click(QStringLiteral("deviceRemove0")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("deviceRemoveDialog")));
    QVERIFY(m_ui->click(QStringLiteral("deviceRemoveConfirm")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Couldn't remove device"));
    // Two reloads since the baseline, one after the removal that worked and one after the refused
    // one. The fault matches only paths below DevicesPath, so the reload itself succeeds and the
    // device is still listed.
    QTRY_COMPARE(m_server.requestCount(DevicesPath), listed + 2);
    QVERIFY(m_ui->shown(QStringLiteral("deviceRow0")));
}

// The first load fails and the second succeeds, which takes the screen from its error view to its
// empty view; the two must not show together.
void TestDevicesScreens::devicesErrorTextThenEmptyAfterPull()
{
    // The fault covers one GET, so the later pull gets the real answer, the empty list set by
    // init(). The plain text body is there to be found at the end of the error text.
    m_server.forceStatus(DevicesPath, 500, 1, QStringLiteral("maintenance"), QStringLiteral("GET"),
                         QStringLiteral("text/plain"));
    openFromAccount(QStringLiteral("accountDevices"), QStringLiteral("devicesScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("devicesError")));
    QCOMPARE(text(QStringLiteral("devicesErrorText")), QStringLiteral("ApiException(500): HTTP 500: maintenance"));
    QVERIFY(!m_ui->shown(QStringLiteral("devicesEmptyView")));

    m_ui->pullDown(QStringLiteral("devicesList"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("devicesEmptyView")));
    QCOMPARE(text(QStringLiteral("devicesEmptyText")),
             QStringLiteral("No devices yet — start the tunnel to register this one here."));
    QVERIFY(!m_ui->shown(QStringLiteral("devicesError")));
    // One request for opening and one for the pull. The exact number holds because init() resets
    // the counters, and it also shows that the failed load was not retried by itself.
    QCOMPARE(m_server.requestCount(DevicesPath), 2);
}

// Unlike the devices screen, this one shows its empty view when loading fails, and a pull then
// brings the rows.
void TestDevicesScreens::sessionsEmptyOnErrorThenRowsAfterPull()
{
    // The first session has every field, the second only an id, a user agent and a creation time.
    // The server adds this client's own session, so two entries here give three rows.
    control(QStringLiteral("/__control/accounts/sessions"),
            {{"sessions", QJsonArray{QJsonObject{{"id", "ses_phone"},
                                                 {"device_label", "Pixel 8"},
                                                 {"ip_address", "203.0.113.5"},
                                                 {"user_agent", "halvex-android/0.1 (Linux; Android 14)"},
                                                 {"created_at_seconds_ago", -5 * 86400},
                                                 {"last_used_at_seconds_ago", -600}},
                                     QJsonObject{{"id", "ses_mac"},
                                                 {"user_agent", "Mozilla/5.0 (iPhone; like Macintosh)"},
                                                 {"created_at_seconds_ago", -2 * 3600 - 60}}}}});
    // Only the first GET fails; the sessions set above stay in place for the pull.
    m_server.forceStatus(SessionsPath, 500, 1, {}, QStringLiteral("GET"));
    openFromAccount(QStringLiteral("accountSessions"), QStringLiteral("sessionsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("sessionsEmptyView")));
    QCOMPARE(text(QStringLiteral("sessionsEmptyText")),
             QStringLiteral("No active sessions yet — sign in on another device to see it here."));

    m_ui->pullDown(QStringLiteral("sessionsList"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("sessionRow2")));
    QVERIFY(!m_ui->shown(QStringLiteral("sessionsEmptyView")));
    // Own session first (used just now), then the phone, then the one never used.
    QCOMPARE(inRow(QStringLiteral("sessionRow1"), QStringLiteral("rowTitle"))->property("text").toString(),
             QStringLiteral("Pixel 8"));
    // The age comes from the last use, 600 seconds ago, and not from the creation 5 days ago.
    QCOMPARE(inRow(QStringLiteral("sessionRow1"), QStringLiteral("rowLine2"))->property("text").toString(),
             QStringLiteral("203.0.113.5 · 10m ago"));
    QVERIFY(inRow(QStringLiteral("sessionRow1"), QStringLiteral("rowIcon"))
                ->property("source")
                .toString()
                .endsWith(QLatin1String("/android.svg")));
    // No label, no address, no last use: "Unknown session" and the age of its creation.
    QCOMPARE(inRow(QStringLiteral("sessionRow2"), QStringLiteral("rowTitle"))->property("text").toString(),
             QStringLiteral("Unknown session"));
    // With no last use the creation time stands in: 7260 seconds is 2 hours and 1 minute, shown as
    // "2h ago". With no address the separator is left out as well.
    QCOMPARE(inRow(QStringLiteral("sessionRow2"), QStringLiteral("rowLine2"))->property("text").toString(),
             QStringLiteral("2h ago"));
    // The user agent names both iPhone and Macintosh, and iPhone has to win. A check for Macintosh
    // made first would pick the wrong icon.
    QVERIFY(inRow(QStringLiteral("sessionRow2"), QStringLiteral("rowIcon"))
                ->property("source")
                .toString()
                .endsWith(QLatin1String("/iphone.svg")));
}

// Covers cancel, a confirmed end and a refused end. Row 0 is this client's own session and row 1
// the one set here, so the buttons' numbers matter.
void TestDevicesScreens::endingASessionAsksFirst()
{
    control(QStringLiteral("/__control/accounts/sessions"),
            {{"sessions", QJsonArray{QJsonObject{{"id", "ses_old"}, {"created_at_seconds_ago", -86400}}}}});
    openFromAccount(QStringLiteral("accountSessions"), QStringLiteral("sessionsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("sessionRow1")));
    const int listed = m_server.requestCount(SessionsPath);

    QVERIFY(m_ui->click(QStringLiteral("sessionEnd1")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("sessionEndDialog")));
    QCOMPARE(popupProperty(QStringLiteral("sessionEndDialog"), "title").toString(),
             QStringLiteral("End this session?"));
    QCOMPARE(text(QStringLiteral("sessionEndBody")),
             QStringLiteral("Unknown session will be ended the next time it tries to refresh."));
    QVERIFY(m_ui->click(QStringLiteral("sessionEndCancel")));
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("sessionEndDialog")));
    // Cancel must neither end the session nor reload the list.
    QCOMPARE(m_server.requestCount(SessionsPath + QStringLiteral("/ses_old")), 0);
    QCOMPARE(m_server.requestCount(SessionsPath), listed);

    QVERIFY(m_ui->click(QStringLiteral("sessionEnd1")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("sessionEndDialog")));
    QVERIFY(m_ui->click(QStringLiteral("sessionEndConfirm")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Session ended"));
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("sessionEndDialog")));
    QCOMPARE(m_server.requestCount(SessionsPath + QStringLiteral("/ses_old")), 1);
    QTRY_VERIFY(!m_ui->item(QStringLiteral("sessionRow1")));
    // Ending another session must leave this client's sign-in alone.
    QVERIFY(m_ui->account().signedIn());

    // Ending it again fails: the message says so, the list reloads.
    m_server.forceStatus(SessionsPath + QStringLiteral("/*"), 500, 1);
    // Row 0, this client's own session, is the one left in the list. The forced 500 refuses the
    // request, so the client has to be still signed in afterwards.
    QVERIFY(m_ui->click(QStringLiteral("sessionEnd0")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("sessionEndDialog")));
    QVERIFY(m_ui->click(QStringLiteral("sessionEndConfirm")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Couldn't end session"));
    QVERIFY(m_ui->account().signedIn());
}

// The library checks look at what the process has mapped, so they need a process in which no
// scanner has been opened yet. No other case here opens it; one that did, placed earlier, could
// leave the libraries loaded and fail them.
void TestDevicesScreens::qrActionRejectsOtherTextsAndApprovesSignIns()
{
    openFromAccount(QStringLiteral("accountSessions"), QStringLiteral("sessionsScreen"));

#ifdef Q_OS_LINUX
    // The camera stack and the QR reader come with the scanner, not before.
    QVERIFY(!mapsFileLike("/libZXing"));
    QVERIFY(!mapsFileLike("/libQt6Multimedia"));
#endif

    // Not a sign-in link: rejected, no approval screen.
    QVERIFY(m_ui->click(QStringLiteral("sessionAddByQr")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
#ifdef Q_OS_LINUX
    QVERIFY(mapsFileLike("/libZXing"));
#endif
    // Sign-in codes only.
    QCOMPARE(m_ui->read(QStringLiteral("qrScannerScreen"), "signInOnly").toBool(), true);
    QCOMPARE(m_ui->read(QStringLiteral("qrScannerController"), "mode").toInt(), 0);
    QVERIFY(m_ui->stackSettled());
    // Hands the scanner a decoded text directly, so no camera or QR image is needed. The argument
    // is wrapped in a QVariant because that is how invokeMethod matches an untyped parameter of a
    // QML function.
    QMetaObject::invokeMethod(m_ui->item(QStringLiteral("qrScannerScreen")), "finish",
                              Q_ARG(QVariant, QStringLiteral("https://example.com/?n=abc")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Sign-in rejected"));
    QVERIFY(m_ui->stackSettled());
    QVERIFY(m_ui->shown(QStringLiteral("sessionsScreen")));
    QVERIFY(!m_ui->item(QStringLiteral("qrApproveConfirmScreen")));

    // A real sign-in of another device: approved, then the list reloads.
    const auto otherDevice = AccountService::create(m_server.apiBaseUrl(), QStringLiteral("Windows"),
                                                    [] { return QDateTime::currentDateTime(); });
    // A second account client plays the other device: it starts a QR sign-in on the same server,
    // and the nonce it receives is what the window has to approve.
    const QString nonce = AwaitTask::run(otherDevice->qrStart()).nonce;
    const int listed = m_server.requestCount(SessionsPath);
    QVERIFY(m_ui->click(QStringLiteral("sessionAddByQr")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
    QVERIFY(m_ui->stackSettled());
    // The link is built with the app's own QrLoginLink, so this case follows the link format if it
    // changes.
    QMetaObject::invokeMethod(m_ui->item(QStringLiteral("qrScannerScreen")), "finish",
                              Q_ARG(QVariant, QrLoginLink::forNonce(nonce)));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    // The approval screen must carry the very nonce that was scanned, or it would approve some
    // other sign-in.
    QCOMPARE(m_ui->read(QStringLiteral("qrApproveConfirmScreen"), "nonce").toString(), nonce);
    QVERIFY(m_ui->click(QStringLiteral("qrApproveConfirm")));
    // Approval first passes a local confirmation; the dialog for a machine without a lock comes up
    // here and has to be continued before anything is approved.
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("localAuthNoLockDialog")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("localAuthContinue")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Sign-in approved"));
    // Any growth is enough: the check asks for a reload, not for an exact number of them.
    QTRY_VERIFY(m_server.requestCount(SessionsPath) > listed);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("sessionsScreen")));
}

void TestDevicesScreens::usageQuotaCard_data()
{
    QTest::addColumn<QJsonObject>("usage");
    QTest::addColumn<bool>("unlimited");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("beside");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("remaining");
    QTest::addRow("no quota_remaining: unlimited")
        << QJsonObject{{"total_bytes", 3 * GB}, {"plan", "pro"}} << true << "3.00 GB"
        << "in the last 7d" << 0.0 << false << "";
    QTest::addRow("9 of 10 GB: orange at 0.9")
        << QJsonObject{{"total_bytes", 9 * GB}, {"quota_remaining", GB}} << false << "9.00 GB"
        << "of 10.0 GB" << 0.9 << true << "1.00 GB remaining";
    QTest::addRow("20 GB, 0 remaining: full")
        << QJsonObject{{"total_bytes", 20 * GB}, {"quota_remaining", 0}} << false << "20.0 GB"
        << "of 20.0 GB" << 1.0 << true << "0 B remaining";
    QTest::addRow("half used: primary") << QJsonObject{{"total_bytes", 5 * GB}, {"quota_remaining", 5 * GB}} << false
                                        << "5.00 GB"
                                        << "of 10.0 GB" << 0.5 << false << "5.00 GB remaining";
}

void TestDevicesScreens::usageQuotaCard()
{
    QFETCH(QJsonObject, usage);
    QFETCH(bool, unlimited);
    QFETCH(double, fraction);
    QFETCH(bool, warning);
    QFETCH(QString, remaining);
    control(QStringLiteral("/__control/accounts/usage"), {{"usage", usage}});
    openFromAccount(QStringLiteral("accountUsage"), QStringLiteral("statsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("statsQuotaCard")));
    // QTEST compares with the column of that name in the current row, which is why "total" and
    // "beside" are not fetched above.
    QTEST(text(QStringLiteral("statsTotal")), "total");
    QTEST(text(QStringLiteral("statsTotalOf")), "beside");
    QCOMPARE(m_ui->shown(QStringLiteral("statsUnlimitedBadge")), unlimited);
    QCOMPARE(m_ui->shown(QStringLiteral("statsQuotaBar")), !unlimited);
    QCOMPARE(m_ui->shown(QStringLiteral("statsRemaining")), !unlimited);
    // The unlimited card has no bar and no remaining text, so the checks below do not apply to it.
    // The plan "pro" is shown in capitals.
    if (unlimited) {
        QCOMPARE(text(QStringLiteral("statsPlan")), QStringLiteral("PRO"));
        return;
    }
    QCOMPARE(m_ui->read(QStringLiteral("statsQuotaBar"), "fraction").toDouble(), fraction);
    const QColor orange(QStringLiteral("#FF9800"));
    // Comparing the match with warning tests both directions: the bar is orange when it should
    // warn and some other colour when it should not.
    QCOMPARE(m_ui->read(QStringLiteral("statsQuotaBar"), "fill").value<QColor>() == orange, warning);
    // The text says it in the orange's text tone (the bar's orange is too
    // faint for text on the light card).
    QQmlEngine &engine = m_ui->rig->app->engine();
    // Reads the theme singleton from the app's own engine, the one the window uses, so the
    // expected colour belongs to the theme now in effect.
    const QColor orangeText = engine.singletonInstance<Theme *>(qmlTypeId("Halvex", 1, 0, "Theme"))->warningText();
    QCOMPARE(m_ui->read(QStringLiteral("statsRemaining"), "color").value<QColor>() == orangeText, warning);
    QCOMPARE(text(QStringLiteral("statsRemaining")), remaining);
}

void TestDevicesScreens::usageChartTellsTheChosenBar()
{
    // Four days of traffic, the last one with 0 bytes: a day without traffic still has to get a
    // bar that can be chosen.
    control(QStringLiteral("/__control/accounts/usage"),
            {{"usage", QJsonObject{{"total_bytes", 6 * GB}, {"series", QJsonArray{GB, 2 * GB, 3 * GB, 0}}}}});
    openFromAccount(QStringLiteral("accountUsage"), QStringLiteral("statsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("statsChart")));
    QQuickItem *chart = m_ui->item(QStringLiteral("statsChart"));
    QCOMPARE(m_ui->read(QStringLiteral("statsBars"), "count").toInt(), 4);
    QCOMPARE(chart->property("currentText").toString(), QString());

    // Keyboard focus chooses the last bar; the arrows step through them,
    // and the chosen bar's date and bytes show in the tooltip.
    chart->forceActiveFocus();
    // Bars count from 0, so the last of four is 3.
    QTRY_COMPARE(chart->property("current").toInt(), 3);
    QVERIFY(chart->property("currentText").toString().endsWith(QLatin1String(": 0 B")));
    // One step left goes from bar 3 to bar 2, the day with 3 GB.
    QTest::keyClick(m_ui->rig->window(), Qt::Key_Left);
    QCOMPARE(chart->property("current").toInt(), 2);
    const QString tip = chart->property("currentText").toString();
    QVERIFY2(tip.endsWith(QLatin1String(": 3.00 GB")), qPrintable(tip));
    // The tooltip may be found as an item or as a popup, and the two are looked up in different
    // ways, so either one will do.
    QTRY_VERIFY(m_ui->read(QStringLiteral("statsChartTip"), "visible").toBool()
                || popupProperty(QStringLiteral("statsChartTip"), "visible").toBool());
    QCOMPARE(m_ui->read(QStringLiteral("statsBars"), "highlighted").toInt(), 2);
    // Two steps right from bar 2: the first reaches bar 3, the second must stay there and not wrap
    // round to bar 0.
    QTest::keyClick(m_ui->rig->window(), Qt::Key_Right);
    QTest::keyClick(m_ui->rig->window(), Qt::Key_Right);
    QCOMPARE(chart->property("current").toInt(), 3);
    chart->setFocus(false);
    // Losing focus drops the choice; -1 stands for no bar.
    QTRY_COMPARE(chart->property("current").toInt(), -1);
    // Without a chosen bar the description sums the chart up.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chart);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Daily traffic"));
    // Only the beginning is compared, as the dates that follow depend on the day the test runs.
    QVERIFY(accessible->text(QAccessible::Description).startsWith(QLatin1String("4 bars, from ")));
}

// Covers the list of servers, the chart without a series, switching the period and the view after
// failed loads.
void TestDevicesScreens::usageServersAndNoData()
{
    // Server i has i * 1024 bytes, so the rows are sent in rising order and the screen has to sort
    // them. The last and largest has an empty hostname and a region, so its label falls back to
    // the node id followed by the region.
    QJsonArray rows;
    for (int i = 1; i <= 25; ++i)
        rows.append(QJsonObject{{"node_id", QStringLiteral("node-%1").arg(i)},
                                {"hostname", i == 25 ? QString() : QStringLiteral("host%1.example").arg(i)},
                                {"region", i == 25 ? QStringLiteral("eu") : QString()},
                                {"bytes_down", i * 1024}});
    control(QStringLiteral("/__control/accounts/usage"), {{"usage", QJsonObject{{"total_bytes", 0}}}, {"rows", rows}});
    openFromAccount(QStringLiteral("accountUsage"), QStringLiteral("statsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("statsNode19")));
    // Of 25 servers only the 20 largest are listed, as rows 0 to 19.
    QVERIFY(!m_ui->item(QStringLiteral("statsNode20")));
    QCOMPARE(inRow(QStringLiteral("statsNode0"), QStringLiteral("statsNodeLabel"))->property("text").toString(),
             QStringLiteral("node-25 · eu"));
    QCOMPARE(inRow(QStringLiteral("statsNode0"), QStringLiteral("statsNodeBytes"))->property("text").toString(),
             QStringLiteral("25.0 KB"));
    QCOMPARE(inRow(QStringLiteral("statsNode0"), QStringLiteral("statsNodeBar"))->property("fraction").toDouble(), 1.0);
    QCOMPARE(inRow(QStringLiteral("statsNode5"), QStringLiteral("statsNodeLabel"))->property("text").toString(),
             QStringLiteral("host20.example"));
    // Bars are relative to the largest server. Row 5 is server 20, so its fraction is 20 / 25 =
    // 0.8.
    QCOMPARE(inRow(QStringLiteral("statsNode5"), QStringLiteral("statsNodeBar"))->property("fraction").toDouble(), 0.8);
    // No series: the chart's no-data text instead of bars.
    QVERIFY(m_ui->shown(QStringLiteral("statsChartNoData")));
    QVERIFY(!m_ui->shown(QStringLiteral("statsChart")));
    QVERIFY(!m_ui->shown(QStringLiteral("statsNodesNoData")));

    // Another period loads again; the same one does not.
    const int asked = m_server.requestCount(UsagePath);
    // The screen opens on the 7-day period, which is this segment, so the click must not load
    // anything. A request that should not come cannot be waited for, hence the short fixed pause
    // before counting.
    QVERIFY(m_ui->click(QStringLiteral("segment1")));
    QTest::qWait(50);
    QCOMPARE(m_server.requestCount(UsagePath), asked);
    // Usage and servers come from two endpoints, and both have to fail for the whole screen to
    // show its fallback. init() clears these faults before the next case.
    m_server.forceStatus(UsagePath, 500, -1);
    m_server.forceStatus(QStringLiteral("/api/v1/me/usage/by-node"), 500, -1);
    QVERIFY(m_ui->click(QStringLiteral("segment2")));
    // The new period asks exactly once, even though the answer is an error.
    QTRY_COMPARE(m_server.requestCount(UsagePath), asked + 1);
    // Every failure shows no data and zero usage, unlimited.
    QTRY_VERIFY(m_ui->shown(QStringLiteral("statsNodesNoData")));
    QCOMPARE(text(QStringLiteral("statsNodesNoData")),
             QStringLiteral("No data yet — connect to a server and check back later."));
    QCOMPARE(text(QStringLiteral("statsTotal")), QStringLiteral("0 B"));
    // The period text follows the chosen segment although its load failed.
    QCOMPARE(text(QStringLiteral("statsTotalOf")), QStringLiteral("in the last 30d"));
    QVERIFY(m_ui->shown(QStringLiteral("statsUnlimitedBadge")));
}

// Last: it ends the session the window is signed in with. The profile pull
// that follows meets the refused renewal and the window goes back to the
// sign-in screen, instead of staying on an empty list.
void TestDevicesScreens::endingOwnSessionShowsTheSignInScreen()
{
    openFromAccount(QStringLiteral("accountSessions"), QStringLiteral("sessionsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("sessionRow0")));
    // With the empty list set by init(), only this client's own session is left, so row 0 is
    // certain to be it.
    QVERIFY(!m_ui->item(QStringLiteral("sessionRow1")));
    QVERIFY(m_ui->click(QStringLiteral("sessionEnd0")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("sessionEndDialog")));
    QVERIFY(m_ui->click(QStringLiteral("sessionEndConfirm")));
    // Several requests have to follow one another before the page changes, so this waits up to 10
    // seconds instead of the usual 5.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->rig->gatePage(), QStringLiteral("login"), 10000);
    QVERIFY(!m_ui->account().signedIn());
}

QTEST_MAIN(TestDevicesScreens)
#include "tst_devices_screens.moc"
