// SPDX-License-Identifier: MIT
// The setup wizard in the running application: opened by the wand button,
// driven page by page with the mouse, and what it leaves in the settings.
#include "screens/wizard/SetupWizardController.h"
#include "screens/wizard/SetupWizardFinish.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/UiAppRig.h"

#include <QtTest>

// Runs a helper that checks as it goes and leaves the test at its first failure.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

namespace {
// Each test builds its own application rig, may store settings in it, starts the app, opens the
// wizard and then clicks items found by object name. Progress is read from the wizard controller's
// step, where 0 to 4 are the question pages and 5 is the summary, while results are read from both
// the preferences store and the live tunnel. The helpers contain their own checks, so a test wraps
// them in CHECKED to stop when one fails. Because pages slide and screens are rebuilt, most checks
// after a click poll until the expected state appears.
const QString kSystemKillSwitch = QStringLiteral("system_kill_switch");
const QString kDisableIpv6 = QStringLiteral("disable_ipv6");
const QString kKillSwitch = QStringLiteral("kill_switch");
const QString kDnsUpstream = QStringLiteral("dns_upstream");
const QString kAutoConnect = QStringLiteral("auto_connect");
const QString kAccountKeys = QStringLiteral("halvex.account.");

// Every stored setting but the account's own cache, which the account
// holder may refresh at any time.
QVariantMap settingsOf(const PreferencesStore &prefs)
{
    QVariantMap map;
    for (const QString &key : prefs.keys()) {
        // The prefix filter keeps account refreshes from showing up as differences when two
        // snapshots are compared. Comparing whole maps catches added and removed keys as well as
        // changed values.
        if (!key.startsWith(kAccountKeys))
            map.insert(key, prefs.value(key));
    }
    return map;
}
} // namespace

class TestSetupWizard : public QObject {
    Q_OBJECT

private slots:
    // Creates the rig without starting the application, which leaves a test room to store its own
    // settings before it calls startApp().
    void init();
    void cleanup();

    void skippingEverythingStoresOnlySeen();
    void regionAnswer_data();
    void regionAnswer();
    void nextWaitsForDnsChoiceAndBackKeepsAnswers();
    void finishAppliesEveryAnswer();
    void closingAppliesNothing();
    void runSurvivesLayoutChange();

private:
    void startApp();
    void openWizard();
    int step() const;
    bool wizardOpen() const;
    QObject *controller() const;
    void press(const QString &name);
    void goTo(int target);
    void answer(int choice);
    void tunnelSettingsUnchanged();

    // Owned by the fixture and set only between init() and cleanup(). The helpers dereference it
    // unchecked.
    std::unique_ptr<UiAppRig> m_rig;
};

void TestSetupWizard::init()
{
    m_rig = std::make_unique<UiAppRig>();
    // A loopback address, so a request to this URL does not leave the machine.
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    m_rig->seedSession();
}

void TestSetupWizard::cleanup()
{
    // Qt Test runs cleanup() after a failed test too, so no rig carries over into the next one.
    m_rig.reset();
}

void TestSetupWizard::startApp()
{
    QVERIFY(m_rig->start());
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

void TestSetupWizard::openWizard()
{
    QTRY_VERIFY(m_rig->item(QStringLiteral("setupAssistantButton")));
    QVERIFY(m_rig->click(QStringLiteral("setupAssistantButton")));
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardNext")));
    QVERIFY(wizardOpen());
    QCOMPARE(step(), 0);
}

QObject *TestSetupWizard::controller() const
{
    // Asks the engine for its own singleton, the same object QML works with, rather than creating
    // a second controller. The result is handed out as a plain QObject, so callers read its state
    // by property name.
    return m_rig->app->engine().singletonInstance<SetupWizardController *>(
        qmlTypeId("Halvex", 1, 0, "SetupWizardController"));
}

bool TestSetupWizard::wizardOpen() const
{
    // Its close button is on every page and shown only while it is.
    return m_rig->item(QStringLiteral("wizardClose")) != nullptr;
}

int TestSetupWizard::step() const
{
    QObject *wizard = controller();
    // Without a controller the result is -1, which matches no page, so a comparison with an
    // expected page fails instead of passing as page 0.
    return wizard ? wizard->property("step").toInt() : -1;
}

void TestSetupWizard::press(const QString &name)
{
    QTRY_VERIFY2(m_rig->item(name), qPrintable(name));
    // Success means only that the click was delivered: clicking a disabled button also passes, as
    // the DNS page test relies on. Callers therefore confirm the effect themselves, usually by
    // waiting for step().
    QVERIFY(m_rig->click(name));
}

// Skips forward to the target page.
void TestSetupWizard::goTo(int target)
{
    // Moves forward only; if the wizard is already at or past the target, nothing is pressed. From
    // page 0, goTo(2) presses Skip twice.
    while (step() < target) {
        const int before = step();
        CHECKED(press(QStringLiteral("wizardSkip")));
        // Waiting for exactly one step forward keeps the next press from landing before the
        // current one has taken effect.
        QTRY_COMPARE(step(), before + 1);
    }
}

void TestSetupWizard::answer(int choice)
{
    // The choice is the tile's zero-based index on the current page. Names repeat from page to
    // page, so "wizardChoice-1" alone does not tell which page a tile belongs to.
    const QString name = QStringLiteral("wizardChoice-%1").arg(choice);
    // The tiles of the page before stay until the new page has slid in.
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardPage"))
                && qFuzzyCompare(m_rig->item(QStringLiteral("wizardPage"))->opacity(), 1.0));
    CHECKED(press(name));
    // The tile is looked up again on every poll, and a missing one counts as not chosen yet.
    QTRY_VERIFY2(m_rig->item(name) && m_rig->item(name)->property("chosen").toBool(),
                 qPrintable(QStringLiteral("%1 on page %2").arg(name).arg(step())));
}

void TestSetupWizard::skippingEverythingStoresOnlySeen()
{
    CHECKED(startApp());
    CHECKED(openWizard());
    // Taken once the wizard is open, so settings stored during startup are not counted as the
    // wizard's doing.
    const QVariantMap before = settingsOf(m_rig->prefs);

    // The label counts from 1 and step() from 0. With expected at 1 the page is step 0 and reads
    // "Step 1 of 5"; after Skip, step() is 1. The fifth Skip leads to step 5, the summary.
    for (int expected = 1; expected <= 5; ++expected) {
        QCOMPARE(m_rig->item(QStringLiteral("wizardStepLine"))->property("text").toString(),
                 QStringLiteral("Step %1 of 5").arg(expected));
        CHECKED(press(QStringLiteral("wizardSkip")));
        QTRY_COMPARE(step(), expected);
    }
    // No answers: the summary holds only the closing text.
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardSummaryEmpty")));
    QVERIFY(!m_rig->item(QStringLiteral("wizardStepLine")));
    QVERIFY(!m_rig->item(QStringLiteral("wizardSkip")));

    CHECKED(press(QStringLiteral("wizardFinish")));
    QTRY_VERIFY(!wizardOpen() && !m_rig->item(QStringLiteral("wizardFinish")));
    QCOMPARE(m_rig->prefs.boolean(SetupWizardFinish::SeenKey), std::optional<bool>(true));
    QVariantMap after = settingsOf(m_rig->prefs);
    // The seen flag is the one permitted difference. It was checked just above, because removing a
    // missing key would pass unnoticed.
    after.remove(SetupWizardFinish::SeenKey);
    QCOMPARE(after, before);
}

void TestSetupWizard::regionAnswer_data()
{
    QTest::addColumn<bool>("systemKillSwitchBefore");
    QTest::addColumn<bool>("disableIpv6Before");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("systemKillSwitchAfter");
    QTest::addColumn<bool>("disableIpv6After");

    // Choice 1 turns the system kill switch off but leaves IPv6 as it was, hence two rows with
    // different IPv6 starting values. Choice 0 turns both settings on, so its row starts with both
    // off to make the change visible.
    QTest::newRow("anywhere else, IPv6 allowed") << true << false << 1 << false << false;
    QTest::newRow("anywhere else, IPv6 disabled") << true << true << 1 << false << true;
    QTest::newRow("restrictive region") << false << false << 0 << true << true;
}

void TestSetupWizard::regionAnswer()
{
    QFETCH(bool, systemKillSwitchBefore);
    QFETCH(bool, disableIpv6Before);
    QFETCH(int, choice);
    QFETCH(bool, systemKillSwitchAfter);
    QFETCH(bool, disableIpv6After);

    m_rig->prefs.setBool(kSystemKillSwitch, systemKillSwitchBefore);
    m_rig->prefs.setBool(kDisableIpv6, disableIpv6Before);
    CHECKED(startApp());
    // Confirms that the tunnel took over the stored value; otherwise the comparison at the end
    // could pass without the wizard having changed anything.
    QTRY_COMPARE(m_rig->app->tunnel().systemKillSwitch(), systemKillSwitchBefore);
    CHECKED(openWizard());

    CHECKED(answer(choice));
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 1);
    // From page 1 this skips the remaining four questions, leaving the region as the only answer.
    CHECKED(goTo(5));
    CHECKED(press(QStringLiteral("wizardFinish")));
    // The checks below do not poll, so they depend on the answers having been applied by the time
    // this flag is stored.
    QTRY_COMPARE(m_rig->prefs.boolean(SetupWizardFinish::SeenKey), std::optional<bool>(true));

    TunnelProvider &tunnel = m_rig->app->tunnel();
    QCOMPARE(tunnel.systemKillSwitch(), systemKillSwitchAfter);
    QCOMPARE(m_rig->prefs.boolean(kSystemKillSwitch), std::optional<bool>(systemKillSwitchAfter));
    QCOMPARE(tunnel.disableIpv6(), disableIpv6After);
    QCOMPARE(m_rig->prefs.boolean(kDisableIpv6), std::optional<bool>(disableIpv6After));
    // Nothing else was answered.
    QVERIFY(!m_rig->prefs.contains(kKillSwitch));
    // Looks for the key itself rather than its value, since a default written by a skipped page
    // would also be wrong.
    QVERIFY(!m_rig->prefs.contains(kDnsUpstream));
    QVERIFY(!m_rig->prefs.contains(kAutoConnect));
}

void TestSetupWizard::nextWaitsForDnsChoiceAndBackKeepsAnswers()
{
    CHECKED(startApp());
    CHECKED(openWizard());
    CHECKED(goTo(2));
    CHECKED(answer(1)); // "No — I'll launch it manually"
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 3);

    QQuickItem *next = m_rig->item(QStringLiteral("wizardNext"));
    QVERIFY(!next->isEnabled());
    QVERIFY(m_rig->click(QStringLiteral("wizardNext")));
    // Nothing can be polled for when the page is expected to stay, so a short fixed wait gives a
    // wrong page change time to happen.
    QTest::qWait(50);
    QCOMPARE(step(), 3);
    // None of the four DNS tiles may be chosen, including tile 1, whose namesake was picked on the
    // page before.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!m_rig->item(QStringLiteral("wizardChoice-%1").arg(i))->property("chosen").toBool());

    CHECKED(answer(2)); // AdGuard
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardNext"))->isEnabled());

    CHECKED(press(QStringLiteral("wizardBack")));
    QTRY_COMPARE(step(), 2);
    // Tile 1 was not the one chosen on the DNS page, so this wait also ends only when the earlier
    // page's tiles are the ones found. The same holds for tile 2 on the way forward again.
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-1"))->property("chosen").toBool());
    QVERIFY(!m_rig->item(QStringLiteral("wizardChoice-0"))->property("chosen").toBool());
    QVERIFY(m_rig->item(QStringLiteral("wizardNext"))->isEnabled());

    // Skipping a page keeps the answer given on it.
    CHECKED(press(QStringLiteral("wizardSkip")));
    QTRY_COMPARE(step(), 3);
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-2"))->property("chosen").toBool());
    QVERIFY(m_rig->item(QStringLiteral("wizardNext"))->isEnabled());
}

void TestSetupWizard::finishAppliesEveryAnswer()
{
    CHECKED(startApp());
    CHECKED(openWizard());
    CHECKED(answer(0)); // restrictive region
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 1);
    CHECKED(answer(0)); // public Wi-Fi: yes
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 2);
    CHECKED(press(QStringLiteral("wizardSkip"))); // autostart: no answer
    QTRY_COMPARE(step(), 3);
    CHECKED(answer(1)); // Quad9
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 4);
    CHECKED(answer(0)); // connect on launch
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 5);

    // The summary lists the four answers in page order.
    const QVariantList rows = controller()->property("summary").toList();
    QStringList answers;
    for (const QVariant &row : rows)
        answers.append(row.toMap().value(QStringLiteral("answerKey")).toString());
    // Pages 0, 1, 3 and 4 were answered; the skipped page 2 must not leave a row.
    QCOMPARE(answers, (QStringList{QStringLiteral("wizardRegionRestrictive"), QStringLiteral("wizardWifiYes"),
                                   QStringLiteral("wizardDnsQuad9"), QStringLiteral("wizardAutoConnectYes")}));
    QVERIFY(!m_rig->item(QStringLiteral("wizardSummaryEmpty")));

    TunnelProvider &tunnel = m_rig->app->tunnel();
    // Read before Finish, so the later comparison holds whatever the initial autostart value is.
    const bool autostartBefore = tunnel.autostart();
    CHECKED(press(QStringLiteral("wizardFinish")));
    QTRY_COMPARE(m_rig->prefs.boolean(SetupWizardFinish::SeenKey), std::optional<bool>(true));
    QTRY_VERIFY(!m_rig->item(QStringLiteral("wizardFinish")));
    QVERIFY(tunnel.systemKillSwitch());
    QVERIFY(tunnel.disableIpv6());
    // The last row of regionAnswer() requires the kill switch key to stay absent after a region
    // answer alone, so this setting has to come from a later page.
    QVERIFY(tunnel.killSwitch());
    QCOMPARE(tunnel.dnsUpstream(), QStringLiteral("9.9.9.9:53"));
    QVERIFY(tunnel.autoConnect());
    QCOMPARE(tunnel.autostart(), autostartBefore);
    QCOMPARE(m_rig->prefs.boolean(kKillSwitch), std::optional<bool>(true));
    QCOMPARE(m_rig->prefs.string(kDnsUpstream), std::optional<QString>(QStringLiteral("9.9.9.9:53")));
    QCOMPARE(m_rig->prefs.boolean(kAutoConnect), std::optional<bool>(true));
}

void TestSetupWizard::closingAppliesNothing()
{
    CHECKED(startApp());
    CHECKED(openWizard());
    const QVariantMap before = settingsOf(m_rig->prefs);
    TunnelProvider &tunnel = m_rig->app->tunnel();
    const bool killSwitch = tunnel.killSwitch();
    const bool systemKillSwitch = tunnel.systemKillSwitch();
    const QString dns = tunnel.dnsUpstream();
    const bool autoConnect = tunnel.autoConnect();

    for (int page = 0; page < 5; ++page) {
        // Every question gets an answer, tile 3 on the DNS page and tile 0 elsewhere. The
        // summary's five rows then prove there was something to discard.
        CHECKED(answer(page == 3 ? 3 : 0));
        CHECKED(press(QStringLiteral("wizardNext")));
        QTRY_COMPARE(step(), page + 1);
    }
    QCOMPARE(controller()->property("summary").toList().size(), 5);

    CHECKED(press(QStringLiteral("wizardClose")));
    QTRY_VERIFY(!wizardOpen() && !m_rig->item(QStringLiteral("wizardFinish")));
    // Gives a delayed write time to show up before the settings are compared.
    QTest::qWait(100);
    QCOMPARE(settingsOf(m_rig->prefs), before);
    QVERIFY(!m_rig->prefs.contains(SetupWizardFinish::SeenKey));
    QCOMPARE(tunnel.killSwitch(), killSwitch);
    QCOMPARE(tunnel.systemKillSwitch(), systemKillSwitch);
    QCOMPARE(tunnel.dnsUpstream(), dns);
    QCOMPARE(tunnel.autoConnect(), autoConnect);

    // Opening it again starts over.
    CHECKED(openWizard());
    // Tile 0 was chosen on this page in the first run, so finding it unchosen shows that the
    // answer was dropped.
    QVERIFY(!m_rig->item(QStringLiteral("wizardChoice-0"))->property("chosen").toBool());
    QVERIFY(!m_rig->item(QStringLiteral("wizardNext"))->isEnabled());
}

// The connect screen is built anew when the window changes between its wide
// and narrow layouts; the wizard stays open on the same page with its answers.
void TestSetupWizard::runSurvivesLayoutChange()
{
    // Dropping the narrow pages under the wizard once looped between the
    // page strip and its container.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    CHECKED(startApp());
    CHECKED(openWizard());
    CHECKED(answer(1));
    CHECKED(press(QStringLiteral("wizardNext")));
    QTRY_COMPARE(step(), 1);

    m_rig->window()->resize(400, 760);
    QTRY_COMPARE(m_rig->window()->width(), 400);
    // The bottom bar marks the narrow layout; checking the wizard before it appears could still
    // look at the old screen.
    QTRY_VERIFY(m_rig->item(QStringLiteral("bottomBar")));
    QTRY_VERIFY(wizardOpen());
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardBack")));
    QCOMPARE(step(), 1);
    CHECKED(press(QStringLiteral("wizardBack")));
    QTRY_COMPARE(step(), 0);
    QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-1"))
                && m_rig->item(QStringLiteral("wizardChoice-1"))->property("chosen").toBool());

    CHECKED(press(QStringLiteral("wizardClose")));
    QTRY_VERIFY(!wizardOpen());
    m_rig->window()->resize(1000, 640);
    QTRY_VERIFY(m_rig->item(QStringLiteral("navigationRail")));
    // Leaves time for the rebuilt wide screen to bring the closed wizard back, which it must not
    // do.
    QTest::qWait(100);
    QVERIFY(!wizardOpen());
}

// Supplies main(). The moc file included below is needed because the Q_OBJECT class is defined in
// this source file rather than in a header.
QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
