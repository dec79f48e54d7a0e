// SPDX-License-Identifier: MIT
// The account section as a signed-in user sees it, against the account
// server emulator: the header from the profile, the unread badge, the
// actions card (sync, lock with a PIN, sign-out and its order) and the
// sign-in methods screen attaching and detaching for real.
#include "services/host/UserAgent.h"
#include "services/lock/LockProvider.h"
#include "services/support/SupportProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

// Used by buttonsAreInertWhileAnOperationRuns() to slow the DELETE that removes the passphrase.
const QString PassphrasePath = QStringLiteral("/api/v1/me/auth/passphrase");
// Request counts on this path show that a form rejected by its field checks, or a press on an
// inert button, sent nothing to the server.
const QString EmailPath = QStringLiteral("/api/v1/me/auth/email");

} // namespace

// The tests press controls by their objectName through m_ui and judge the outcome by the screen,
// the providers' state and the requests the emulator counted. The core and the emulator are shared
// by the whole run, while the driver with its app is built anew for each test or data row. Helpers
// that check return void, because QtTest's macros leave a function with a plain return.
class TestAccountScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerShowsTheProfile();
    void passphraseAccountIsNamedByItsNumber();
    void unreadBadgeDropsAfterReadingTheList();
    void lockRowOnlyWithAPin();
    void syncNowPullsTheConfiguration();
    void syncNowBringsTheBannersUpToTheBilling_data();
    void syncNowBringsTheBannersUpToTheBilling();
    void signOutCancelledChangesNothing();
    void signOutTakesTheTunnelDownFirst();
    void signOutGoesOnWhenTheTunnelWillNotStop();
    void detachAndAttachPassphrase();
    void detachingTheOnlyMethodIsRefused();
    void attachEmailChecksItsFields_data();
    void attachEmailChecksItsFields();
    void attachEmailTakenByAnotherAccount();
    void attachEmailToAPassphraseAccount();
    void buttonsAreInertWhileAnOperationRuns();

private:
    void startSignedIn(const QString &email = AccountUiDriver::DemoEmail,
                       const QString &password = AccountUiDriver::DemoPassword);
    void startWithNewPassphraseAccount();
    void startWithNewEmailAccount(const QString &email);
    void openMethods();
    void connectTunnel();
    void confirmMethodDialog();
    bool signedInLocally();

    FakeCore m_core;
    DevServer m_server;
    // Declared after the server it is built with, so member destruction, which runs in reverse,
    // would take the driver down first.
    std::unique_ptr<AccountUiDriver> m_ui;
};

// Runs once: the emulator is started here and stays up, and init() resets it between tests instead
// of starting it again.
void TestAccountScreen::initTestCase()
{
    QVERIFY(m_core.loaded());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
}

// QtTest calls this before each test function and before each row of a data-driven one. The core
// and the server are reset before the driver starts, so the new app does not meet results, holds
// or accounts that the previous test set up.
void TestAccountScreen::init()
{
    m_core.reset();
    m_server.reset();
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
}

// QtTest calls this after a failed test too. A test may end with the tunnel still connected, as
// signOutCancelledChangesNothing() does, so the core is reset while the app still exists and the
// driver goes after it.
void TestAccountScreen::cleanup()
{
    m_core.reset();
    m_ui.reset();
}

void TestAccountScreen::startSignedIn(const QString &email, const QString &password)
{
    QVERIFY(m_ui->signInWithEmail(email, password));
    QVERIFY(m_ui->openAccount());
}

// Creates the account through the provider instead of the sign-up form, which leaves it with a
// passphrase as its one linked method and no e-mail. The provider signs the new account in, so the
// main screen follows without a separate login.
void TestAccountScreen::startWithNewPassphraseAccount()
{
    const std::optional<PassphraseSignupResult> created =
        AwaitTask::run(m_ui->account().passphraseSignup(QStringLiteral("en")));
    QVERIFY(created.has_value());
    QVERIFY(m_ui->waitForMain());
    QVERIFY(m_ui->openAccount());
}

// The counterpart with an e-mail and password and no passphrase. detachingTheOnlyMethodIsRefused()
// depends on this being the account's single method.
void TestAccountScreen::startWithNewEmailAccount(const QString &email)
{
    QVERIFY(AwaitTask::run(
        m_ui->account().registerAccount(email, QStringLiteral("en"), QStringLiteral("long-password-1"))));
    QVERIFY(m_ui->waitForMain());
    QVERIFY(m_ui->openAccount());
}

// Expects the account section to be showing already, as the start helpers leave it.
void TestAccountScreen::openMethods()
{
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("accountAuthMethods")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("authMethodsScreen")));
}

// Serves the passphrase and the e-mail rows alike, since both ask through the same dialog. The
// wait for the dialog to open comes first, because the press on the row's button only starts
// opening it.
void TestAccountScreen::confirmMethodDialog()
{
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("methodConfirmDialog")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("methodConfirmYes")));
}

// Judges by whether the access token can be read from secure storage, independently of what the
// account provider's signedIn() reports. The sign-out tests can thus check the stored session as
// well as the running one.
bool TestAccountScreen::signedInLocally()
{
    return AwaitTask::run(m_ui->rig->secure.read(AccountProvider::AccessTokenKey)).ok();
}

// The managed configuration from the server, started on the fake core.
void TestAccountScreen::connectTunnel()
{
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    // The configuration arrives from the server some time after sign-in, and connecting needs an
    // active one, so both are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!tunnel.configs().isEmpty(), 10000);
    QTRY_VERIFY(tunnel.activeConfig().has_value());
    // Set before connecting, so the fake core already reports a live connection when the app asks
    // for its statistics.
    m_core.setResult("HalvexGetStats",
                     "{\"bytes_up\":1,\"bytes_down\":1,\"connected\":true,\"conn_state\":\"connected\"}");
    tunnel.connectFromUi();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::Connected, 10000);
}

void TestAccountScreen::headerShowsTheProfile()
{
    startSignedIn();
    // Waits for the profile to reach the header. The plain comparisons after it rely on that and
    // do not wait again.
    QTRY_COMPARE(m_ui->read(QStringLiteral("accountNameLine"), "text").toString(), AccountUiDriver::DemoEmail);
    QCOMPARE(m_ui->read(QStringLiteral("accountPlan"), "text").toString(), m_ui->account().me()->plan);
    QCOMPARE(m_ui->read(QStringLiteral("accountDeviceCount"), "text").toString(),
             QStringLiteral("%1 devices").arg(m_ui->account().me()->deviceCount));
    // The expected text above is a plural such as "2 devices", so the demo account must have at
    // least two.
    QVERIFY(m_ui->account().me()->deviceCount >= 2);
    QCOMPARE(m_ui->read(QStringLiteral("accountNumber"), "text").toString(), QStringLiteral("K7M3-X4YA"));
    QCOMPARE(m_ui->read(QStringLiteral("accountAuthMethodsSubtitle"), "text").toString(),
             QStringLiteral("Linked: passphrase, email"));
    // Usage, devices, sessions and support are open to a signed-in user
    // (tst_devices_screens follows each row to its screen).
    for (const char *row : {"accountUsage", "accountDevices", "accountSessions", "accountSupport"})
        QVERIFY2(m_ui->read(QString::fromLatin1(row), "enabled").toBool(), row);

    QVERIFY(m_ui->click(QStringLiteral("accountNumberCopy")));
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Copied"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7M3-X4YA"));
}

// Without an e-mail the header falls back to "Account " and the number. The server assigns that
// number at sign-up, so the expected text is built from the loaded profile instead of a constant.
void TestAccountScreen::passphraseAccountIsNamedByItsNumber()
{
    startWithNewPassphraseAccount();
    const QString number = m_ui->account().me()->accountNumber;
    QVERIFY(!number.isEmpty());
    QTRY_COMPARE(m_ui->read(QStringLiteral("accountNameLine"), "text").toString(), QStringLiteral("Account ") + number);
    QCOMPARE(m_ui->read(QStringLiteral("accountAuthMethodsSubtitle"), "text").toString(),
             QStringLiteral("Linked: passphrase"));
}

void TestAccountScreen::unreadBadgeDropsAfterReadingTheList()
{
    startSignedIn();
    // One unread answer among the demo account's tickets. The loop below opens both of the first
    // two rows, so the test does not depend on which of them holds it.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->read(QStringLiteral("accountTicketsBadge"), "count").toInt(), 1, 10000);
    QVERIFY(m_ui->shown(QStringLiteral("accountTicketsBadge")));

    // Reading every thread marks the answers read on the server.
    QVERIFY(m_ui->click(QStringLiteral("accountTickets")));
    for (int row = 0; row < 2; ++row) {
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow%1").arg(row)), 10000);
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("ticketRow%1").arg(row)));
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("threadMessage0")), 10000);
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("screenBack")));
        // The list has to be back before the next row is pressed, since the thread screen covers
        // it.
        QTRY_VERIFY(m_ui->shown(QStringLiteral("supportTicketsScreen")));
    }
    // Still 1 on the holder until the list is left.
    QCOMPARE(m_ui->rig->app->support().unread(), 1);
    // This second step back leaves the list itself, which is what brings the unread count up to
    // date.
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("screenBack")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->rig->app->support().unread(), 0, 10000);
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("accountTicketsBadge")));
}

void TestAccountScreen::lockRowOnlyWithAPin()
{
    startSignedIn();
    // Without this wait the row could be absent merely because the lock's settings had not been
    // read yet, and the next check would prove nothing.
    QTRY_VERIFY(m_ui->rig->app->lock().loaded());
    QVERIFY(!m_ui->shown(QStringLiteral("accountLockNow")));
    QVERIFY(AwaitTask::run(m_ui->rig->app->lock().setPin(QStringLiteral("2468"))));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("accountLockNow")));
    QVERIFY(m_ui->click(QStringLiteral("accountLockNow")));
    QTRY_VERIFY(m_ui->rig->app->lock().locked());
    QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("lock"));
}

void TestAccountScreen::syncNowPullsTheConfiguration()
{
    startSignedIn();
    // Lets the configuration fetched after sign-in arrive before the counters are cleared, so that
    // the request counted below belongs to the press on the sync row.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui->rig->app->tunnel().configs().isEmpty(), 10000);
    m_server.resetCounters();
    QVERIFY(m_ui->click(QStringLiteral("accountSync")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("Synced just now"), 10000);
    // At least one instead of exactly one: the test asks that the sync fetched the configuration,
    // not that nothing else did.
    QVERIFY(m_server.requestCount(QStringLiteral("/api/v1/me/config")) >= 1);
    // The row is back at rest: its usual title is shown and it can be pressed again.
    QCOMPARE(m_ui->read(QStringLiteral("accountSyncTitle"), "text").toString(), QStringLiteral("Sync now"));
    QVERIFY(m_ui->read(QStringLiteral("accountSync"), "enabled").toBool());
}

// Each row gives the billing to set on the server and what must show after the sync. trialTitle is
// compared only where trialBanner is true, so the first row leaves it empty.
void TestAccountScreen::syncNowBringsTheBannersUpToTheBilling_data()
{
    QTest::addColumn<QJsonObject>("billing");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<bool>("trialBanner");
    QTest::addColumn<QString>("trialTitle");
    QTest::addColumn<bool>("subscriptionBanner");
    // The spare half day absorbs the time the test takes: slightly less than 3.5 days still has 3
    // as its whole part, the digit looked for in the banner's title.
    QTest::addRow("paid, ending in three and a half days")
        << QJsonObject{{"subscriptions", QJsonArray{QJsonObject{{"plan_code", "pro"}, {"end_in_days", 3.5}}}}}
        << QStringLiteral("pro") << false << QString() << true;
    // Here the trial banner stays, but its title changes to "Access inactive", so checking
    // visibility alone would miss a banner left with its old text.
    QTest::addRow("access lapsed") << QJsonObject{{"lapse_access", true}} << QStringLiteral("free") << true
                                   << QStringLiteral("Access inactive") << false;
}

// Guards against the plan and the main screen's banners keeping the old
// billing after "Sync now" until the subscription screen is opened: the
// demo account starts on a trial, its billing changes on the server, and a
// sync alone brings the account screen and the banners up to date.
void TestAccountScreen::syncNowBringsTheBannersUpToTheBilling()
{
    QFETCH(QJsonObject, billing);
    QFETCH(QString, plan);
    QFETCH(bool, trialBanner);
    QFETCH(QString, trialTitle);
    QFETCH(bool, subscriptionBanner);
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    // Pins down the starting state, trial banner shown and subscription banner hidden, so that the
    // checks after the sync show a real change.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("trialBanner")), 10000);
    QVERIFY(!m_ui->shown(QStringLiteral("subscriptionBanner")));

    // The data rows leave the account out, and it is added to the fetched copy here.
    billing.insert("account", AccountUiDriver::DemoEmail);
    m_server.call("POST", QStringLiteral("/__control/accounts/billing"), billing);
    QVERIFY(m_ui->openAccount());
    QVERIFY(m_ui->click(QStringLiteral("accountSync")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("Synced just now"), 10000);
    // Compared without waiting: by the time the app says it has synced, the plan must already be
    // the new one.
    QCOMPARE(m_ui->read(QStringLiteral("accountPlan"), "text").toString(), plan);

    QVERIFY(m_ui->clickWhenShown(QStringLiteral("railDestination0")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("connectScreen")));
    QCOMPARE(m_ui->shown(QStringLiteral("trialBanner")), trialBanner);
    QCOMPARE(m_ui->shown(QStringLiteral("subscriptionBanner")), subscriptionBanner);
    if (trialBanner)
        QCOMPARE(m_ui->read(QStringLiteral("trialBannerTitle"), "text").toString(), trialTitle);
    const QString subscriptionTitle = m_ui->read(QStringLiteral("subscriptionBannerTitle"), "text").toString();
    if (subscriptionBanner)
        QVERIFY2(subscriptionTitle.contains(QLatin1String("3")), qPrintable(subscriptionTitle));
    // Saves a picture of the window to the working directory, one per row, and fails if it cannot
    // be written. Every run of characters outside a-z in the row's name becomes one dash, so
    // "access lapsed" gives banners-after-sync-access-lapsed.png.
    QVERIFY(m_ui->rig->window()->grabWindow().save(
        QStringLiteral("banners-after-sync-%1.png")
            .arg(QString::fromLatin1(QTest::currentDataTag())
                     .replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-")))));
}

void TestAccountScreen::signOutCancelledChangesNothing()
{
    startSignedIn();
    connectTunnel();
    QVERIFY(m_ui->click(QStringLiteral("accountSignOut")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("signOutDialog")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("signOutCancel")));
    QTRY_VERIFY(!m_ui->popupOpen(QStringLiteral("signOutDialog")));
    // The checks that follow expect nothing to have changed and would pass at once, so a sign-out
    // started by mistake is given time to show.
    QTest::qWait(200);
    QCOMPARE(m_ui->rig->app->tunnel().state(), TunnelState::Connected);
    QVERIFY(m_ui->account().signedIn());
    QVERIFY(signedInLocally());
    QCOMPARE(m_ui->rig->gatePage(), QStringLiteral("main"));
}

void TestAccountScreen::signOutTakesTheTunnelDownFirst()
{
    startSignedIn();
    connectTunnel();
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();

    // While the core is still stopping the tunnel, nothing else has happened.
    m_core.hold("HalvexStopTunnel");
    // Replaces the connected answer set by connectTunnel(), which would otherwise remain the
    // core's reply after the tunnel has stopped.
    m_core.setResult("HalvexGetStats", "{\"bytes_up\":1,\"bytes_down\":1,\"connected\":false,\"conn_state\":\"\"}");
    QVERIFY(m_ui->click(QStringLiteral("accountSignOut")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("signOutConfirm")));
    QTRY_COMPARE(tunnel.state(), TunnelState::Disconnecting);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("accountSignOutProgress")));
    // Gives an early wipe time to happen. With the stop call held, the configurations and the
    // session must still be there afterwards.
    QTest::qWait(300);
    QVERIFY(!tunnel.configs().isEmpty());
    QVERIFY(m_ui->account().signedIn());

    m_core.release("HalvexStopTunnel");
    // The login page marks the end of the sequence. The tunnel, the configurations and the session
    // are then compared without waiting, so each must be finished by the time that page appears.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->rig->gatePage(), QStringLiteral("login"), 10000);
    QCOMPARE(tunnel.state(), TunnelState::Disconnected);
    QVERIFY(tunnel.configs().isEmpty());
    QVERIFY(!m_ui->account().signedIn());
    QVERIFY(!signedInLocally());
    // Waited for separately, since the logout request may reach the server after the login page
    // has come up.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/api/v1/auth/logout")), 1, 10000);
}

void TestAccountScreen::signOutGoesOnWhenTheTunnelWillNotStop()
{
    startSignedIn();
    connectTunnel();
    QObject *actions = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("accountActions"));
    QVERIFY(actions);
    // Shortens how long the sign-out waits for the tunnel to 300 ms, so the test can outlast the
    // limit quickly. It is set on the actions card itself and must come before the sign-out is
    // pressed.
    QVERIFY(actions->setProperty("disconnectLimitMs", 300));

    m_core.hold("HalvexStopTunnel");
    QVERIFY(m_ui->click(QStringLiteral("accountSignOut")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("signOutConfirm")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->rig->gatePage(), QStringLiteral("login"), 5000);
    QVERIFY(!m_ui->account().signedIn());
    QVERIFY(m_ui->rig->app->tunnel().configs().isEmpty());
    // Released only after the checks, which shows that the sign-out finished with the stop call
    // still pending. It also lets that call return before cleanup() takes the app down.
    m_core.release("HalvexStopTunnel");
}

void TestAccountScreen::detachAndAttachPassphrase()
{
    startSignedIn();
    openMethods();
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodPassphraseRemove")));
    QVERIFY(!m_ui->shown(QStringLiteral("methodGoogleCheck")));
    QCOMPARE(m_ui->read(QStringLiteral("methodGoogleSubtitle"), "text").toString(),
             QStringLiteral("Link it through the Google sign-in screen"));
    QCOMPARE(m_ui->read(QStringLiteral("methodEmailSubtitle"), "text").toString(), AccountUiDriver::DemoEmail);

    QVERIFY(m_ui->click(QStringLiteral("methodPassphraseRemove")));
    confirmMethodDialog();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("Passphrase removed"), 10000);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodPassphraseAttach")));
    QVERIFY(!m_ui->account().me()->hasPassphrase);

    // Waits until the dialog is no longer visible, not merely no longer open: a Qt Quick popup
    // stays visible through its closing transition and could still take the press meant for the
    // attach button.
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("methodConfirmDialog")));
    QVERIFY(m_ui->click(QStringLiteral("methodPassphraseAttach")));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui->popupOpen(QStringLiteral("passphraseDisclosure")), 10000);
    const QString phrase = m_ui->read(QStringLiteral("passphraseDisclosureText"), "text").toString();
    // A lower bound on the number of words, so the test is not tied to the exact length of a
    // phrase.
    QVERIFY(phrase.split(QLatin1Char(' ')).size() >= 4);
    QVERIFY(m_ui->click(QStringLiteral("passphraseDisclosureCopy")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), phrase);
    QVERIFY(m_ui->click(QStringLiteral("passphraseDisclosureDone")));
    QTRY_VERIFY(!m_ui->popupOpen(QStringLiteral("passphraseDisclosure")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodPassphraseRemove")));

    // The new phrase signs in.
    QVERIFY(AwaitTask::run(m_ui->account().passphraseLogin(QStringLiteral("K7M3-X4YA"), QStringLiteral("en"), phrase)));
}

// The refusal is expected after the confirmation, not in place of it: the remove button works and
// the dialog opens, and then the message appears and the method stays linked.
void TestAccountScreen::detachingTheOnlyMethodIsRefused()
{
    startWithNewEmailAccount(QStringLiteral("only-email@halvex.test"));
    openMethods();
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodEmailRemove")));
    QVERIFY(m_ui->click(QStringLiteral("methodEmailRemove")));
    confirmMethodDialog();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(),
                              QStringLiteral("This is your only sign-in method — link another one first"), 10000);
    QVERIFY(m_ui->shown(QStringLiteral("methodEmailRemove")));
    QVERIFY(m_ui->account().me()->hasPassword);
}

// Each row says which of the two fields must show an error. The first two break one field and keep
// the other valid, so an error on the wrong field is caught.
void TestAccountScreen::attachEmailChecksItsFields_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("emailError");
    QTest::addColumn<bool>("passwordError");

    QTest::newRow("no at sign") << QStringLiteral("user.halvex.test") << QStringLiteral("long-enough") << true << false;
    // Seven characters is one short of the minimum of eight, which tests the limit at its edge.
    QTest::newRow("seven characters") << QStringLiteral("user@halvex.test") << QStringLiteral("1234567") << false
                                      << true;
    QTest::newRow("both wrong") << QString() << QString() << true << true;
}

void TestAccountScreen::attachEmailChecksItsFields()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, emailError);
    QFETCH(bool, passwordError);

    startWithNewPassphraseAccount();
    openMethods();
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("methodEmailAttach")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("attachEmailDialog")));
    QVERIFY(m_ui->write(QStringLiteral("attachEmailField"), "text", email));
    QVERIFY(m_ui->write(QStringLiteral("attachPasswordField"), "text", password));
    // Cleared after the sign-up and just before the submit, so the count of zero at the end covers
    // the submit itself.
    m_server.resetCounters();
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("attachEmailSubmit")));
    QTRY_COMPARE(m_ui->shown(QStringLiteral("attachEmailError")), emailError);
    QCOMPARE(m_ui->shown(QStringLiteral("attachPasswordError")), passwordError);
    if (emailError)
        QCOMPARE(m_ui->read(QStringLiteral("attachEmailError"), "text").toString(), QStringLiteral("invalid"));
    if (passwordError)
        QCOMPARE(m_ui->read(QStringLiteral("attachPasswordError"), "text").toString(), QStringLiteral("min 8 chars"));
    // The dialog stays open after an error, so what was typed can be corrected.
    QVERIFY(m_ui->popupOpen(QStringLiteral("attachEmailDialog")));
    QCOMPARE(m_server.requestCount(EmailPath), 0);
}

void TestAccountScreen::attachEmailTakenByAnotherAccount()
{
    startWithNewPassphraseAccount();
    openMethods();
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("methodEmailAttach")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("attachEmailDialog")));
    QVERIFY(m_ui->write(QStringLiteral("attachEmailField"), "text", AccountUiDriver::DemoEmail));
    // Address and password both satisfy the form's own checks, so the request goes out and the
    // refusal comes from the server.
    QVERIFY(m_ui->write(QStringLiteral("attachPasswordField"), "text", QStringLiteral("long-password-2")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("attachEmailSubmit")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("This email is linked to another account"), 10000);
    QVERIFY(m_ui->shown(QStringLiteral("methodEmailAttach")));
}

void TestAccountScreen::attachEmailToAPassphraseAccount()
{
    startWithNewPassphraseAccount();
    openMethods();
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("methodEmailAttach")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("attachEmailDialog")));
    QVERIFY(m_ui->write(QStringLiteral("attachEmailField"), "text", QStringLiteral("  second@halvex.test ")));
    QVERIFY(m_ui->write(QStringLiteral("attachPasswordField"), "text", QStringLiteral(" spaced-password ")));
    // Enter in the password field submits.
    QQuickItem *password = m_ui->item(QStringLiteral("attachPasswordField"));
    password->forceActiveFocus();
    // The key goes to the window, which passes it to the item with active focus. Sent any earlier,
    // Enter could miss the field.
    QTRY_VERIFY(password->hasActiveFocus());
    QTest::keyClick(m_ui->rig->window(), Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("Email linked. Check your inbox to confirm it."),
                              10000);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodEmailRemove")));
    QCOMPARE(m_ui->read(QStringLiteral("methodEmailSubtitle"), "text").toString(),
             QStringLiteral("second@halvex.test"));
    // The password went unchanged: it signs in with its blanks.
    QVERIFY(AwaitTask::run(m_ui->account().login(QStringLiteral("second@halvex.test"), QStringLiteral("en"),
                                                 QStringLiteral(" spaced-password "))));
}

void TestAccountScreen::buttonsAreInertWhileAnOperationRuns()
{
    startSignedIn();
    openMethods();
    QTRY_VERIFY(m_ui->shown(QStringLiteral("methodPassphraseRemove")));
    // Slows only the DELETE, long enough for the detach to be still running during the second
    // press and the 200 ms wait after it. With a shorter delay the operation could end first, and
    // the e-mail button would rightly open the dialog.
    m_server.delay(PassphrasePath, 800, 1, QStringLiteral("DELETE"));
    QVERIFY(m_ui->click(QStringLiteral("methodPassphraseRemove")));
    confirmMethodDialog();
    // The closing dialog must be gone before the next press, or a press it caught would look like
    // an inert button.
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("methodConfirmDialog")));

    // The e-mail row's remove button does nothing while the detach runs.
    QVERIFY(m_ui->snackbarText().isEmpty());
    QVERIFY(m_ui->click(QStringLiteral("methodEmailRemove")));
    QTest::qWait(200);
    QVERIFY(!m_ui->popupOpen(QStringLiteral("methodConfirmDialog")));
    // The first operation ends normally, and the two checks after it show that the ignored press
    // was not queued: no request for the e-mail was sent and the password is still there.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->snackbarText(), QStringLiteral("Passphrase removed"), 10000);
    QCOMPARE(m_server.requestCount(EmailPath), 0);
    QVERIFY(m_ui->account().me()->hasPassword);

    // Once it has ended, the same press asks for confirmation.
    QVERIFY(m_ui->click(QStringLiteral("methodEmailRemove")));
    // Shows that the button was blocked for the length of the operation and not for good.
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("methodConfirmDialog")));
}

// The test class is declared in this .cpp file, so the code moc generates for its Q_OBJECT has to
// be included after it.
QTEST_MAIN(TestAccountScreen)
#include "tst_account_screen.moc"
