// SPDX-License-Identifier: MIT
// The setup wizard without its page: the navigation rules of the controller
// and the settings the finish step writes for a set of answers.
#include "screens/wizard/SetupWizardController.h"
#include "screens/wizard/SetupWizardFinish.h"
#include "screens/wizard/SetupWizardSteps.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AwaitTask.h"
#include "support/CoreCallDrain.h"
#include "support/FakeCore.h"
#include "support/FakeHostPlatform.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// -1: not answered; 0: false; 1: true.
std::optional<bool> answerOf(int value)
{
    // A negative value gives an empty optional, so "not answered" stays distinct from "answered
    // no". A value above 1 would come out as false, because only 1 compares equal.
    return value < 0 ? std::nullopt : std::optional<bool>(value == 1);
}

// The stored keys that the finish step is checked against. A key missing from this list would
// escape the comparison in finishWrites, so a setting newly written by the wizard belongs here
// too.
const QStringList kTunnelKeys{QStringLiteral("system_kill_switch"), QStringLiteral("disable_ipv6"),
                              QStringLiteral("kill_switch"),        QStringLiteral("autostart"),
                              QStringLiteral("dns_upstream"),       QStringLiteral("auto_connect")};
} // namespace

// Each test function runs between init and cleanup with a fresh store, host and tunnel, while the
// fake core and its FFI live as long as the test object and are only reset.
class TestSetupWizardLogic : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stepTable();
    void navigation();
    void finishWrites_data();
    void finishWrites();
    void controllerFinishesOnlyOnLastPage();

private:
    QVariantMap tunnelSettings() const;

    FakeCore m_core;
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), QStringLiteral("/nonexistent")};
    std::unique_ptr<HalvexBridge> m_bridge;
    std::unique_ptr<MemoryPreferencesStore> m_prefs;
    std::unique_ptr<FakeHostPlatform> m_host;
    // Declared last so that it is destroyed first: it is built on references to the bridge, the
    // store and the host above.
    std::unique_ptr<TunnelProvider> m_tunnel;
};

void TestSetupWizardLogic::init()
{
    // A failed check here makes Qt Test skip the test function, so no test runs against a core
    // that did not load.
    QVERIFY(m_core.loaded());
    m_core.reset();
    m_bridge = std::make_unique<HalvexBridge>(m_ffi);
    m_prefs = std::make_unique<MemoryPreferencesStore>();
    // Settings a user already had: the wizard must leave unanswered ones be.
    m_prefs->setBool(QStringLiteral("system_kill_switch"), true);
    m_prefs->setBool(QStringLiteral("disable_ipv6"), false);
    m_prefs->setBool(QStringLiteral("kill_switch"), false);
    m_prefs->setString(QStringLiteral("dns_upstream"), QStringLiteral("8.8.8.8:53"));
    m_host = std::make_unique<FakeHostPlatform>();
    // The store is filled before this point because loadConfig below reads the tunnel's starting
    // values.
    m_tunnel = std::make_unique<TunnelProvider>(*m_bridge, *m_prefs, *m_host,
                                                std::make_unique<HostLookupProbe>(QStringLiteral("localhost")));
    AwaitTask::run(m_tunnel->loadConfig());
    // The load asks the core about autostart right after it; let that land first.
    QVERIFY(drainCoreCalls());
}

void TestSetupWizardLogic::cleanup()
{
    // The tunnel goes before the drain, and both before the next init, which resets the core and
    // replaces the bridge, store and host the tunnel refers to.
    m_tunnel.reset();
    QVERIFY(drainCoreCalls());
}

QVariantMap TestSetupWizardLogic::tunnelSettings() const
{
    QVariantMap map;
    for (const QString &key : kTunnelKeys) {
        // An absent key stays out of the map instead of appearing as an empty value, so the
        // comparison also notices a key written for a question nobody answered.
        if (m_prefs->contains(key))
            map.insert(key, m_prefs->value(key));
    }
    return map;
}

void TestSetupWizardLogic::stepTable()
{
    const QList<SetupWizardStep> &steps = SetupWizardSteps::all();
    QCOMPARE(steps.size(), SetupWizardSteps::kCount);
    QStringList ids;
    for (const SetupWizardStep &step : steps)
        ids.append(step.id);
    // The order matters as well as the names: navigation() counts on it, for example on "dns"
    // being step 3.
    QCOMPARE(ids, (QStringList{"region", "public_wifi", "autostart", "dns", "auto_connect", "done"}));
    QStringList dns;
    for (const SetupWizardChoice &choice : steps.at(SetupWizardSteps::Dns).choices)
        dns.append(choice.value.toString());
    QCOMPARE(dns, (QStringList{"1.1.1.1:53", "9.9.9.9:53", "94.140.14.14:53", "8.8.8.8:53"}));
    QCOMPARE(steps.at(SetupWizardSteps::Region).choices.at(0).value, QVariant(true));
    QCOMPARE(steps.at(SetupWizardSteps::Region).choices.at(1).textKey, QStringLiteral("wizardRegionStandard"));
    QVERIFY(!steps.at(SetupWizardSteps::Done).isQuestion());
}

void TestSetupWizardLogic::navigation()
{
    SetupWizardController wizard;
    QVERIFY(!wizard.canGoBack());
    QVERIFY(!wizard.canGoNext());
    wizard.back();
    QCOMPARE(wizard.step(), 0);
    wizard.next(); // no answer yet
    QCOMPARE(wizard.step(), 0);

    // A value the current page does not offer is ignored and leaves the page unanswered, so next()
    // stays blocked.
    wizard.choose(QStringLiteral("1.1.1.1:53")); // not a choice of this page
    QVERIFY(!wizard.answer().isValid());
    wizard.choose(false);
    QCOMPARE(wizard.answer(), QVariant(false));
    QVERIFY(wizard.canGoNext());
    wizard.next();
    QCOMPARE(wizard.step(), 1);

    // Skipping needs no answer: from step 1 the two calls lead to step 3, the DNS page.
    wizard.skip();
    wizard.skip();
    QCOMPARE(wizard.step(), 3);
    wizard.choose(QStringLiteral("9.9.9.9:53"));
    wizard.back();
    QCOMPARE(wizard.step(), 2);
    wizard.skip(); // keeps the DNS answer given earlier
    QCOMPARE(wizard.answer(), QVariant(QStringLiteral("9.9.9.9:53")));
    // From step 3 to 4, then to 5, the last page.
    wizard.skip();
    wizard.skip();
    QCOMPARE(wizard.step(), SetupWizardSteps::Done);
    QVERIFY(!wizard.onQuestion());
    wizard.skip(); // nothing beyond the last page
    QCOMPARE(wizard.step(), SetupWizardSteps::Done);

    const SetupWizardAnswers answers = wizard.answers();
    QCOMPARE(answers.restrictiveRegion, std::optional<bool>(false));
    // Skipped questions come out as empty optionals, not as false; the finish step depends on that
    // to leave their settings alone.
    QVERIFY(!answers.publicWifi && !answers.launchAtStartup && !answers.connectOnLaunch);
    QCOMPARE(answers.dnsChoice, std::optional<QString>(QStringLiteral("9.9.9.9:53")));
    // Only answered questions are summed up, here region and DNS.
    QCOMPARE(wizard.summary().size(), 2);

    wizard.reset();
    QCOMPARE(wizard.step(), 0);
    QVERIFY(wizard.summary().isEmpty());
}

void TestSetupWizardLogic::finishWrites_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("publicWifi");
    QTest::addColumn<int>("autostart");
    QTest::addColumn<QString>("dns");
    QTest::addColumn<int>("autoConnect");
    // Only the keys the answers should set; finishWrites lays them over what was stored before.
    QTest::addColumn<QVariantMap>("changes");

    QTest::newRow("nothing answered") << -1 << -1 << -1 << QString() << -1 << QVariantMap{};
    // The system kill switch is already on from init, so the visible change is disable_ipv6 going
    // from false to true.
    QTest::newRow("restrictive region") << 1 << -1 << -1 << QString() << -1
                                        << QVariantMap{{"system_kill_switch", true}, {"disable_ipv6", true}};
    QTest::newRow("standard region keeps IPv6")
        << 0 << -1 << -1 << QString() << -1 << QVariantMap{{"system_kill_switch", false}};
    // The last answer is 0, which must store auto_connect as false, unlike -1, which must not
    // write it.
    QTest::newRow("every question") << 1 << 1 << 1 << QStringLiteral("94.140.14.14:53") << 0
                                    << QVariantMap{{"system_kill_switch", true},
                                                   {"disable_ipv6", true},
                                                   {"kill_switch", true},
                                                   {"autostart", true},
                                                   {"dns_upstream", "94.140.14.14:53"},
                                                   {"auto_connect", false}};
    QTest::newRow("no autostart, no public Wi-Fi")
        << -1 << 0 << 0 << QString() << 1
        << QVariantMap{{"kill_switch", false}, {"autostart", false}, {"auto_connect", true}};
}

void TestSetupWizardLogic::finishWrites()
{
    QFETCH(int, region);
    QFETCH(int, publicWifi);
    QFETCH(int, autostart);
    QFETCH(QString, dns);
    QFETCH(int, autoConnect);
    QFETCH(QVariantMap, changes);

    SetupWizardAnswers answers;
    answers.restrictiveRegion = answerOf(region);
    answers.publicWifi = answerOf(publicWifi);
    answers.launchAtStartup = answerOf(autostart);
    if (!dns.isEmpty())
        answers.dnsChoice = dns;
    answers.connectOnLaunch = answerOf(autoConnect);

    QVariantMap expected = tunnelSettings();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        expected.insert(it.key(), it.value());

    AwaitTask::run(SetupWizardFinish::apply(answers, *m_tunnel, *m_prefs));
    QCOMPARE(tunnelSettings(), expected);
    // Holds for every row, including the one without answers: finishing marks the wizard as seen.
    QCOMPARE(m_prefs->boolean(SetupWizardFinish::SeenKey), std::optional<bool>(true));
    // The tunnel's own state must match the store too. Autostart needs a fallback because init
    // does not store it; the three settings below are always present.
    QCOMPARE(m_tunnel->autostart(), m_prefs->boolean(QStringLiteral("autostart")).value_or(false));
    QCOMPARE(m_tunnel->systemKillSwitch(), m_prefs->boolean(QStringLiteral("system_kill_switch")).value());
    QCOMPARE(m_tunnel->disableIpv6(), m_prefs->boolean(QStringLiteral("disable_ipv6")).value());
    QCOMPARE(m_tunnel->dnsUpstream(), m_prefs->string(QStringLiteral("dns_upstream")).value());
}

void TestSetupWizardLogic::controllerFinishesOnlyOnLastPage()
{
    SetupWizardController wizard;
    wizard.setTargets(m_tunnel.get(), m_prefs.get());
    QSignalSpy finished(&wizard, &SetupWizardController::finished);
    wizard.choose(false);
    wizard.finish(); // still on a question
    // Runs the event loop for a moment, so a finish wrongly started from a question page would
    // have time to show up.
    QTest::qWait(20);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!m_prefs->contains(SetupWizardFinish::SeenKey));

    // The first skip leaves the region page with its answer of false kept, which is why the system
    // kill switch is expected off below.
    for (int i = 0; i < SetupWizardSteps::kQuestionCount; ++i)
        wizard.skip();
    wizard.finish();
    // The signal arrives through the event loop after finish() returns; the settings must be
    // stored by then.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(m_prefs->boolean(QStringLiteral("system_kill_switch")), std::optional<bool>(false));
    QCOMPARE(m_prefs->boolean(SetupWizardFinish::SeenKey), std::optional<bool>(true));
}

// The application object is created before the test object, so the event loop that the waits and
// core calls need is available from the first init.
QTEST_MAIN(TestSetupWizardLogic)
#include "tst_setup_wizard_logic.moc"
