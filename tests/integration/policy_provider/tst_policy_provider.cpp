// SPDX-License-Identifier: MIT
// PolicyProvider with the scriptable fake core (status, category switches,
// overlay hand-over) and the account server emulator (personal rules on the
// account, sign-in reconciliation, configuration sync).
#include "services/account/ApiException.h"
#include "services/account/StateException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/policy/PolicyProvider.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AccountRig.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Faults, request look-ups and the counter key in puts() all use this one path. It must match what
// the client requests exactly, or a fault would hit nothing and puts() would read 0.
const QString PolicyPath = QStringLiteral("/api/v1/me/policy");

// A good status with one category the server has on and no override by the user. Its 120 active
// rules are the base of the totals checked later, such as 120 + 2 personal rules = 122.
const char *const StatusJson = "{\"active\": true, \"reason\": \"\", \"bundle_rev\": 4, \"active_rule_count\": 120,"
                               " \"categories\": [{\"code\": \"streaming\", \"name\": \"Streaming\","
                               " \"server_enabled\": true, \"rule_count\": 70}]}";

// The first interval runs from the provider's creation, the second after a startPolling() without
// an argument; polling() checks both.
PolicyTiming quietTiming()
{
    // Long enough that no tick lands inside a test that does not ask for one.
    return {std::chrono::hours(1), std::chrono::hours(1)};
}

// The rules as the account server holds them. Order matters, since two QJsonArrays are equal only
// with the same elements in the same order.
QJsonArray overlayOf(std::initializer_list<std::pair<const char *, const char *>> rules)
{
    QJsonArray overlay;
    for (const auto &[domain, action] : rules)
        overlay.append(QJsonObject{{"type", "domain_suffix"}, {"value", domain}, {"action", action}});
    return overlay;
}

// The same pairs as the provider holds them in memory. Nothing is trimmed or lower-cased here, so
// an expected domain has to be written the way the provider normalizes it: "example.org", not
// "Example.ORG".
QList<PersonalRule> rulesOf(std::initializer_list<std::pair<const char *, const char *>> rules)
{
    QList<PersonalRule> list;
    for (const auto &[domain, action] : rules)
        list.append({QString::fromUtf8(domain), QString::fromUtf8(action)});
    return list;
}

// The rules as the preferences hold them, one JSON text for each rule. The texts come from
// PersonalRule itself, so both seeding and comparing follow its format.
QStringList storedTexts(const QList<PersonalRule> &rules)
{
    QStringList texts;
    for (const PersonalRule &rule : rules)
        texts << QString::fromUtf8(rule.toStoredJsonText());
    return texts;
}

} // namespace

// Runs a real PolicyProvider between a scripted core and an emulated account server. Each test
// makes its own rig (account and preferences) and its own provider, while the core, the bridge and
// the server come from the fixture and are shared, hence the reset before each test. A typical
// test prepares core answers or server state, calls attachAccount() or an edit, then compares the
// in-memory list, the stored preferences, the server's copy and the calls the core got. QObject
// has to stay the first base class, as moc requires.
class TestPolicyProvider : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestPolicyProvider() : AccountEmulatorFixture(QStringLiteral("policy")) { }

private:
    std::unique_ptr<AccountRig> rig() { return std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge); }

    // For tests that don't need the address. Those that configure the account on the emulator or
    // sign in again call newEmail() themselves and keep it.
    std::unique_ptr<AccountRig> signedInRig()
    {
        auto r = rig();
        r->signUp(newEmail());
        return r;
    }

    // The provider reads and writes the rig's preferences, so a test declares the rig first:
    // locals are destroyed in reverse order and the provider goes before what it uses.
    std::unique_ptr<PolicyProvider> provider(AccountRig &r)
    {
        auto p = std::make_unique<PolicyProvider>(m_bridge, r.preferences, quietTiming());
        // A new provider is already polling. Stopped here, the status reads counted in the tests
        // are only those the tests ask for.
        p->stopPolling();
        return p;
    }

    // The server's own copy, to tell what was really saved from what the provider shows. It needs
    // a signed-in rig, since the session is dereferenced, and it sends a request, so it counts in
    // totalRequests().
    QJsonObject serverPolicy(AccountRig &r)
    {
        return AwaitTask::run(r.account->service()->getPolicy(r.account->session()->accessToken));
    }

    // PUTs to the policy path since the counters were last reset, refused ones included. A path
    // with no PUT has no entry, and toInt() turns the missing value into 0.
    int puts()
    {
        return m_server.call("GET", QStringLiteral("/__control/counters"))
            .value("requests")
            .toObject()
            .value(QStringLiteral("PUT ") + PolicyPath)
            .toInt();
    }

private slots:
    void initTestCase() { startEmulator(); }

    // Qt Test runs this before each test function and before each data row, so faults and counters
    // of one row don't reach the next.
    void init() { resetEmulator(); }

    // ---- Status ----

    void refreshReadsTheCoreStatus()
    {
        auto r = rig();
        auto p = provider(*r);
        m_core.setResult("HalvexGetPolicyStatus", StatusJson);
        QList<bool> loadingSeen;
        connect(p.get(), &PolicyProvider::changed, this, [&] { loadingSeen << p->loading(); });
        AwaitTask::run(p->refresh());
        // Exactly two notifications: one as loading starts and one when the status is in. A third,
        // or one sent before the flag changed, would make the lists differ.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QVERIFY(p->status().active);
        QCOMPARE(p->status().bundleRev, qint64(4));
        QCOMPARE(p->status().categories.size(), 1);
        QVERIFY(p->status().categories.first().inForce());
        QVERIFY(!p->lastError());
        // A plain refresh only reads the status the core already has; the core's own download is
        // left to refresh(true).
        QCOMPARE(m_core.callCount("HalvexRefreshPolicy"), 0);
    }

    // An unreadable status becomes the parse-error status with the reason in
    // lastError; the next good status replaces both.
    void unreadableStatus()
    {
        auto r = rig();
        auto p = provider(*r);
        // The count is written as 3.0, which is not accepted as a whole number. One bad field
        // rejects the whole status: "active" is true in the same text, yet none of it is kept.
        m_core.setResult("HalvexGetPolicyStatus", "{\"active\": true, \"active_rule_count\": 3.0}");
        AwaitTask::run(p->refresh());
        QCOMPARE(p->status(), PolicyStatus::parseError());
        QVERIFY(p->lastErrorText().startsWith(QStringLiteral("parse: ")));
        QVERIFY(p->lastErrorText().contains(QStringLiteral("active_rule_count")));
        // The failure path has to end loading too, or the interface would stay busy after a bad
        // answer.
        QVERIFY(!p->loading());

        m_core.setResult("HalvexGetPolicyStatus", StatusJson);
        AwaitTask::run(p->refresh());
        QVERIFY(!p->lastError());
        QCOMPARE(p->status().activeRuleCount, qint64(120));
    }

    // forceRemote has the core fetch its bundle first; its error is ignored.
    void forceRemote()
    {
        auto r = rig();
        auto p = provider(*r);
        m_core.setResult("HalvexGetPolicyStatus", StatusJson);
        // Any text from this call is an error message. The refresh goes on to read the status, so
        // an earlier bundle still shows, and lastError stays empty.
        m_core.setResult("HalvexRefreshPolicy", "bundle download failed");
        AwaitTask::run(p->refresh(true));
        QCOMPARE(m_core.callCount("HalvexRefreshPolicy"), 1);
        QVERIFY(p->status().active);
        QVERIFY(!p->lastError());
    }

    // Both operations with both kinds of answer. An empty core answer means accepted; any text is
    // the reason for a refusal.
    void categorySwitches_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("coreAnswer");
        QTest::addRow("enable, accepted") << false << QString();
        QTest::addRow("enable, refused") << false << QStringLiteral("unknown policy category: streaming");
        QTest::addRow("clear, accepted") << true << QString();
        QTest::addRow("clear, refused") << true << QStringLiteral("policy unavailable");
    }

    // The core's answer comes back unchanged; only success reads the status
    // again.
    void categorySwitches()
    {
        QFETCH(bool, clear);
        QFETCH(QString, coreAnswer);
        auto r = rig();
        auto p = provider(*r);
        const char *function = clear ? "HalvexClearPolicyCategoryOverride" : "HalvexSetPolicyCategoryEnabled";
        m_core.setResult(function, coreAnswer.toUtf8().constData());
        m_core.setResult("HalvexGetPolicyStatus", StatusJson);
        // The count is taken before the call, so the checks below compare with it and don't depend
        // on reads made earlier.
        const int statusReads = m_core.callCount("HalvexGetPolicyStatus");
        // The switch is set to false, which reaches the core as the text "0" after the category
        // code. Clearing an override passes the code alone.
        const std::optional<QString> error =
            AwaitTask::run(clear ? p->clearCategoryOverride(QStringLiteral("streaming"))
                                 : p->setCategoryEnabled(QStringLiteral("streaming"), false));
        const QStringList expectedArgs = clear ? QStringList{QStringLiteral("streaming")}
                                               : QStringList{QStringLiteral("streaming"), QStringLiteral("0")};
        QCOMPARE(m_core.lastArgs(function), expectedArgs);
        if (coreAnswer.isEmpty()) {
            QVERIFY(!error);
            QCOMPARE(m_core.callCount("HalvexGetPolicyStatus"), statusReads + 1);
            QVERIFY(p->status().active);
        } else {
            QCOMPARE(error, std::optional<QString>(coreAnswer));
            QCOMPARE(m_core.callCount("HalvexGetPolicyStatus"), statusReads);
            // A good status was ready to be read, so a provider still at initial() shows that the
            // refusal triggered no read.
            QCOMPARE(p->status(), PolicyStatus::initial());
        }
    }

    void polling()
    {
        auto r = rig();
        // Made directly, because provider() would stop the polling under test and uses intervals
        // of an hour.
        PolicyProvider p(m_bridge, r->preferences, {30ms, 20ms});
        QVERIFY(p.polling());
        QCOMPARE(p.pollInterval(), 30ms);
        const int before = m_core.callCount("HalvexGetPolicyStatus");
        // Two more reads prove that the timer repeats rather than firing once. The limit of 3
        // seconds is far above 2 × 30 ms to allow for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(m_core.callCount("HalvexGetPolicyStatus") >= before + 2, 3000);
        p.startPolling();
        // startPolling() on a provider that already polls replaces the interval: 30 ms from
        // creation becomes the second value, 20 ms.
        QCOMPARE(p.pollInterval(), 20ms);
        p.stopPolling();
        QVERIFY(!p.polling());
        QTest::qWait(10); // a tick already queued may still land
        const int stopped = m_core.callCount("HalvexGetPolicyStatus");
        // Six intervals of 20 ms: a timer still running would have raised the count by now.
        QTest::qWait(120);
        QCOMPARE(m_core.callCount("HalvexGetPolicyStatus"), stopped);
        // An interval given here is used instead of the configured one. Polling is started again
        // so that dispose() has something to stop.
        p.startPolling(25ms);
        p.dispose();
        QVERIFY(!p.polling());
    }

    // ---- Personal rules, local ----

    void personalRulesWhileSignedOut()
    {
        auto r = rig();
        auto p = provider(*r);
        QVERIFY(!p->serverBacked());
        // The domain is trimmed and lower-cased before it is kept. No value in the result means
        // success; otherwise it holds an error code.
        QCOMPARE(AwaitTask::run(p->addPersonalRule(QStringLiteral("  Example.ORG "), QStringLiteral("bypass"))),
                 std::nullopt);
        QCOMPARE(p->personal(), rulesOf({{"example.org", "bypass"}}));
        // Duplicates are found after lower-casing and by domain alone: the other action, "block"
        // against "bypass", does not make it a new rule.
        QCOMPARE(AwaitTask::run(p->addPersonalRule(QStringLiteral("EXAMPLE.org"), QStringLiteral("block"))),
                 std::optional<QString>(QStringLiteral("duplicate")));
        QCOMPARE(AwaitTask::run(p->addPersonalRule(QStringLiteral("   "), QStringLiteral("block"))),
                 std::optional<QString>(QStringLiteral("domain_required")));
        QCOMPARE(AwaitTask::run(p->addPersonalRule(QStringLiteral("ads.example.net"), QStringLiteral("block"))),
                 std::nullopt);
        const QList<PersonalRule> expected = rulesOf({{"example.org", "bypass"}, {"ads.example.net", "block"}});
        // Each accepted rule was written at once, and the two refused ones left nothing in the
        // stored list.
        QCOMPARE(r->preferences.stringList(PolicyProvider::PersonalRulesKey), storedTexts(expected));

        // Removing a domain that is not there still writes the list.
        r->preferences.remove(PolicyProvider::PersonalRulesKey);
        QSignalSpy changed(p.get(), &PolicyProvider::changed);
        AwaitTask::run(p->removePersonalRule(QStringLiteral("absent.example")));
        // The list in memory is the same as before, yet listeners are told once and the key
        // removed above is back.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(r->preferences.stringList(PolicyProvider::PersonalRulesKey), storedTexts(expected));

        AwaitTask::run(p->removePersonalRule(QStringLiteral("example.org")));
        QCOMPARE(p->personal(), rulesOf({{"ads.example.net", "block"}}));
        // With no session, none of these edits may reach the server.
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // A new holder reads the local list on creation, skipping damaged entries.
    void localListAtCreation()
    {
        auto r = rig();
        // Five entries, two of which survive: the second is not JSON, the third is an array and
        // the fourth has a number for its domain. The last has no action and gets "bypass".
        r->preferences.setStringList(PolicyProvider::PersonalRulesKey,
                                     {QStringLiteral("{\"domain\":\"a.example\",\"action\":\"block\"}"),
                                      QStringLiteral("not json"), QStringLiteral("[1]"),
                                      QStringLiteral("{\"domain\":7}"), QStringLiteral("{\"domain\":\"b.example\"}")});
        m_core.setResult("HalvexGetPolicyStatus", StatusJson);
        auto p = provider(*r);
        QCOMPARE(p->personal(), rulesOf({{"a.example", "block"}, {"b.example", "bypass"}}));
        AwaitTask::run(p->refresh());
        // 120 rules from the core's status plus the 2 read from the preferences; the rule added
        // next makes it 123.
        QCOMPARE(p->totalActiveRules(), qint64(122));
        AwaitTask::run(p->addPersonalRule(QStringLiteral("c.example"), QStringLiteral("tunnel")));
        QCOMPARE(p->totalActiveRules(), qint64(123));
        // The same values read by property name, as QML does, so a renamed property or a model
        // that missed the new rule shows up here.
        QCOMPARE(p->property("totalActiveRules").toLongLong(), qint64(123));
        QCOMPARE(p->property("personalRules").value<PersonalRuleModel *>()->rowCount(), 3);
    }

    // ---- Personal rules on the account ----

    // A save reads "override_profile" and "disabled" and writes them back
    // unchanged with the new overlay, then tells the core.
    void serverBackedSaveKeepsTheServerFlags()
    {
        const QString email = newEmail();
        auto r = rig();
        r->signUp(email);
        // Set before the provider attaches, so that the account has flags differing from the
        // defaults which a careless save would overwrite.
        m_server.call("POST", QStringLiteral("/__control/accounts/config"),
                      {{"account", email}, {"policy_disabled", true}, {"policy_override_profile", "strict"}});
        auto p = provider(*r);
        AwaitTask::run(p->attachAccount(*r->account));
        QVERIFY(p->serverBacked());
        QVERIFY(p->personal().isEmpty());

        QCOMPARE(AwaitTask::run(p->addPersonalRule(QStringLiteral("Video.Example"), QStringLiteral("tunnel"))),
                 std::nullopt);
        // Taken before serverPolicy() sends a request of its own, while the save is still the last
        // one.
        const QJsonObject put = m_server.lastRequest(PolicyPath);
        QCOMPARE(put.value("method").toString(), QStringLiteral("PUT"));
        QCOMPARE(put.value("content_type").toString(), QStringLiteral("application/json"));
        QCOMPARE(put.value("authorization_scheme").toString(), QStringLiteral("Bearer"));
        // Compared as text, since a parsed QJsonObject would not keep the order of the keys. The
        // domain is already in lower case here.
        QCOMPARE(put.value("body").toString(),
                 QStringLiteral("{\"override_profile\":\"strict\",\"disabled\":true,\"overlay\":[{\"type\":"
                                "\"domain_suffix\",\"value\":\"video.example\",\"action\":\"tunnel\"}]}"));
        const QJsonObject stored = serverPolicy(*r);
        QCOMPARE(stored.value("override_profile").toString(), QStringLiteral("strict"));
        QCOMPARE(stored.value("disabled").toBool(), true);
        QCOMPARE(stored.value("overlay").toArray(), overlayOf({{"video.example", "tunnel"}}));
        // The core gets the overlay array alone, as compact JSON, without the two server flags.
        QCOMPARE(
            m_core.lastArgs("HalvexSetUserPolicyOverlay"),
            (QStringList{QStringLiteral("1"), QStringLiteral("[{\"type\":\"domain_suffix\",\"value\":\"video.example\","
                                                             "\"action\":\"tunnel\"}]")}));
        // While the account holds the rules, an edit leaves no copy in the local list.
        QVERIFY(!r->preferences.contains(PolicyProvider::PersonalRulesKey));

        AwaitTask::run(p->removePersonalRule(QStringLiteral("video.example")));
        // Removing the last rule saves an empty overlay, and the flags survive this save as well.
        QCOMPARE(serverPolicy(*r).value("overlay").toArray(), QJsonArray());
        QCOMPARE(serverPolicy(*r).value("override_profile").toString(), QStringLiteral("strict"));
    }

    // A failed save reaches the caller, the core is not told, and the
    // in-memory list keeps the change.
    void serverBackedSaveFailure()
    {
        auto r = signedInRig();
        auto p = provider(*r);
        AwaitTask::run(p->attachAccount(*r->account));
        // Only PUT fails. The save's own read of the flags and serverPolicy() below still get
        // their answers, so the failure is that of the write.
        m_server.forceStatus(PolicyPath, 500, 1, {}, QStringLiteral("PUT"));
        QSignalSpy failures(p.get(), &PolicyProvider::operationFailed);
        bool threw = false;
        try {
            AwaitTask::run(p->addPersonalRule(QStringLiteral("a.example"), QStringLiteral("block")));
        } catch (const ApiException &error) {
            // Only a 500 counts; an exception of any other type leaves the test and fails it.
            threw = error.statusCode() == 500;
        }
        QVERIFY(threw);
        QCOMPARE(p->personal(), rulesOf({{"a.example", "block"}}));
        // The core is told after the server has accepted the save, so a refused overlay never
        // comes into force there.
        QCOMPARE(m_core.callCount("HalvexSetUserPolicyOverlay"), 0);
        QCOMPARE(serverPolicy(*r).value("overlay").toArray(), QJsonArray());

        m_server.forceStatus(PolicyPath, 500, 1, {}, QStringLiteral("PUT"));
        // A caller in the interface cannot catch the exception, so this variant reports the
        // failure through operationFailed, with the status code in its text.
        p->addPersonalRuleFromUi(QStringLiteral("b.example"), QStringLiteral("block"));
        QVERIFY(failures.wait(5000));
        QVERIFY(failures.first().first().toString().contains(QStringLiteral("500")));
    }

    void accountOperationsWithoutServerOrSession()
    {
        // An empty server address leaves the account without a service. Saving then throws a
        // StateException instead of trying a request.
        AccountRig noServer(QString(), m_bridge);
        QVERIFY(!noServer.account->hasService());
        bool missing = false;
        try {
            AwaitTask::run(noServer.account->savePolicyOverlay(rulesOf({{"a.example", "block"}})));
        } catch (const StateException &error) {
            missing = error.message() == QLatin1String("server_url_missing");
        }
        QVERIFY(missing);

        auto signedOut = rig();
        // Making the rig may not count, so the zero below speaks for the fetch alone.
        m_server.resetCounters();
        // Having no session is not an error for reading: the answer is empty and comes without a
        // request.
        QCOMPARE(AwaitTask::run(signedOut->account->fetchPolicyPref()), std::nullopt);
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // Any error while loading from the server falls back to the local list.
    void loadFallsBackToTheLocalList()
    {
        auto r = signedInRig();
        r->preferences.setStringList(PolicyProvider::PersonalRulesKey,
                                     storedTexts(rulesOf({{"local.example", "block"}})));
        auto p = provider(*r);
        // Unlike the faults limited to one request, this one lasts until clearFaults(), so a
        // repeated read would fail too.
        m_server.forceStatus(PolicyPath, 500, -1, {}, QStringLiteral("GET"));
        // attachAccount() itself does not throw here; the failed load is handled inside the
        // provider.
        AwaitTask::run(p->attachAccount(*r->account));
        QCOMPARE(p->personal(), rulesOf({{"local.example", "block"}}));
        // Nothing could be merged without the server's list, so the local one stays.
        QVERIFY(r->preferences.contains(PolicyProvider::PersonalRulesKey));
        m_server.clearFaults();
        AwaitTask::run(p->loadPersonal());
        // The server answers again and its list, which is empty, replaces the local rule in
        // memory.
        QVERIFY(p->personal().isEmpty());
    }

    // ---- Sign-in reconciliation ----

    void reconciliation_data()
    {
        // "server" and "local" are the two lists before attaching, "expected" is the server's
        // overlay afterwards, "puts" the number of saves tried and "localKept" whether the
        // preferences key is still there.
        QTest::addColumn<QJsonArray>("server");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<bool>("failSave");
        QTest::addColumn<QJsonArray>("expected");
        QTest::addColumn<int>("puts");
        QTest::addColumn<bool>("localKept");

        // Of these four, "server.example" is dropped because the server has it, and the second
        // "a.example" because the first one won. "a.example" and "b.example" are appended in one
        // save, and the local key is removed.
        const QStringList mixedLocal = storedTexts(rulesOf(
            {{"a.example", "block"}, {"server.example", "tunnel"}, {"b.example", "bypass"}, {"a.example", "tunnel"}}));
        QTest::addRow("local rules appended in order, first of equal domains wins")
            << overlayOf({{"server.example", "bypass"}}) << mixedLocal << false
            << overlayOf({{"server.example", "bypass"}, {"a.example", "block"}, {"b.example", "bypass"}}) << 1 << false;
        // The server has "b.example" as "tunnel", and its action beats the local "block". Nothing
        // is left to add, so there is no PUT, and without a successful save the key is not
        // removed.
        QTest::addRow("all local domains on the server: nothing saved, local key kept")
            << overlayOf({{"a.example", "block"}, {"b.example", "tunnel"}})
            << storedTexts(rulesOf({{"b.example", "block"}})) << false
            << overlayOf({{"a.example", "block"}, {"b.example", "tunnel"}}) << 0 << true;
        // The key counts as not kept because it never existed: the test does not write an empty
        // list.
        QTest::addRow("empty local list") << overlayOf({{"a.example", "block"}}) << QStringList() << false
                                          << overlayOf({{"a.example", "block"}}) << 0 << false;
        // One PUT although nothing was stored, since the refused request is counted. The kept key
        // is what saves the rule from being lost.
        QTest::addRow("failed save keeps the local key")
            << QJsonArray() << storedTexts(rulesOf({{"a.example", "block"}})) << true << QJsonArray() << 1 << true;
    }

    void reconciliation()
    {
        QFETCH(QJsonArray, server);
        QFETCH(QStringList, local);
        QFETCH(bool, failSave);
        QFETCH(QJsonArray, expected);
        QFETCH(int, puts);
        QFETCH(bool, localKept);

        const QString email = newEmail();
        auto r = rig();
        r->signUp(email);
        m_server.call("POST", QStringLiteral("/__control/accounts/config"),
                      {{"account", email}, {"policy_overlay", server}});
        if (!local.isEmpty())
            r->preferences.setStringList(PolicyProvider::PersonalRulesKey, local);
        auto p = provider(*r);
        // Sign-up and the set-up call are over, so what is counted from here is the work of
        // attachAccount().
        m_server.resetCounters();
        if (failSave)
            m_server.forceStatus(PolicyPath, 500, 1, {}, QStringLiteral("PUT"));
        AwaitTask::run(p->attachAccount(*r->account));

        // The fetched column "puts" hides the method of the same name, hence this->.
        QCOMPARE(this->puts(), puts);
        QCOMPARE(serverPolicy(*r).value("overlay").toArray(), expected);
        QCOMPARE(r->preferences.contains(PolicyProvider::PersonalRulesKey), localKept);
        if (!failSave)
            QCOMPARE(p->personal(), PersonalRule::readOverlay(expected));
    }

    // Sign-out forgets the account's rules: what is shown and edited while
    // signed out is the local list, and only that moves to the next account
    // signed in, never the rules of the one before.
    void signOutForgetsTheAccountsRules()
    {
        auto r = rig();
        r->signUp(newEmail());
        auto p = provider(*r);
        AwaitTask::run(p->attachAccount(*r->account));
        AwaitTask::run(p->addPersonalRule(QStringLiteral("first.example"), QStringLiteral("block")));
        QCOMPARE(p->personal(), rulesOf({{"first.example", "block"}}));

        r->signOut();
        QSignalSpy changed(p.get(), &PolicyProvider::changed);
        // The tests attach again after each change of session; this is how the provider learns of
        // it. The spy is made after the sign-out, so the single change counted belongs to this
        // call.
        AwaitTask::run(p->attachAccount(*r->account));
        QCOMPARE(changed.count(), 1);
        // "first.example" was saved only on the account, so the local list has nothing to show.
        QVERIFY(p->personal().isEmpty());
        QVERIFY(!p->serverBacked());
        // Edits while signed out are local.
        AwaitTask::run(p->addPersonalRule(QStringLiteral("offline.example"), QStringLiteral("bypass")));
        // One entry: the edit wrote the offline rule without bringing back the rule of the account
        // just left.
        QCOMPARE(r->preferences.stringList(PolicyProvider::PersonalRulesKey)->size(), 1);

        // Another account: it gets the local rule only.
        r->signUp(newEmail());
        AwaitTask::run(p->attachAccount(*r->account));
        const QList<PersonalRule> second = rulesOf({{"offline.example", "bypass"}});
        QCOMPARE(p->personal(), second);
        // The server's copy is checked as well, so "first.example" has not slipped into the second
        // account unseen.
        QCOMPARE(PersonalRule::readOverlay(serverPolicy(*r).value("overlay").toArray()), second);
        QVERIFY(!r->preferences.contains(PolicyProvider::PersonalRulesKey));
    }

    // Signing in again to the same account brings its rules back from the
    // server, with what was added locally meanwhile.
    void signOutAndInAgain()
    {
        const QString email = newEmail();
        auto r = rig();
        r->signUp(email);
        auto p = provider(*r);
        AwaitTask::run(p->attachAccount(*r->account));
        AwaitTask::run(p->addPersonalRule(QStringLiteral("first.example"), QStringLiteral("block")));

        r->signOut();
        AwaitTask::run(p->attachAccount(*r->account));
        AwaitTask::run(p->addPersonalRule(QStringLiteral("offline.example"), QStringLiteral("bypass")));

        r->signIn(email);
        AwaitTask::run(p->attachAccount(*r->account));
        // The server's rules come first and the local ones are appended, so "first.example" leads
        // although both lists were made by the same user.
        const QList<PersonalRule> merged = rulesOf({{"first.example", "block"}, {"offline.example", "bypass"}});
        QCOMPARE(p->personal(), merged);
        QCOMPARE(PersonalRule::readOverlay(serverPolicy(*r).value("overlay").toArray()), merged);
        QVERIFY(!r->preferences.contains(PolicyProvider::PersonalRulesKey));
    }

    // ---- Configuration sync ----

    void configurationSync()
    {
        auto r = signedInRig();
        auto p = provider(*r);
        AwaitTask::run(p->attachAccount(*r->account));
        // This save is the only one that tells the core anything, which is why the last check
        // expects exactly one overlay call.
        AwaitTask::run(p->addPersonalRule(QStringLiteral("a.example"), QStringLiteral("block")));
        m_server.resetCounters();
        QSignalSpy changed(p.get(), &PolicyProvider::changed);

        // The same rules in the same order: no notification.
        r->account->config = QJsonObject{{"policy_overlay", overlayOf({{"a.example", "block"}})}};
        // Attached again with the same session, the provider compares its list with the overlay in
        // the account's configuration and fetches nothing.
        AwaitTask::run(p->attachAccount(*r->account));
        QCOMPARE(changed.count(), 0);

        // No overlay array: nothing happens.
        r->account->config = QJsonObject{{"policy_overlay", "a.example"}};
        // A text where an array belongs is treated like a missing overlay. Taken as an empty list
        // instead, it would wipe the rules shown.
        AwaitTask::run(p->attachAccount(*r->account));
        r->account->config = QJsonObject{{"nodes", QJsonArray()}};
        AwaitTask::run(p->attachAccount(*r->account));
        QCOMPARE(changed.count(), 0);

        // Another action for the same domain is a difference.
        r->account->config =
            QJsonObject{{"policy_overlay", overlayOf({{"a.example", "tunnel"}, {"b.example", "block"}})}};
        AwaitTask::run(p->attachAccount(*r->account));
        // Two differences, a changed action and a new domain, make one notification, since the
        // list is replaced as a whole.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(p->personal(), rulesOf({{"a.example", "tunnel"}, {"b.example", "block"}}));

        // Nothing is saved or sent to the core here.
        QCOMPARE(m_server.totalRequests(), 0);
        QCOMPARE(m_core.callCount("HalvexSetUserPolicyOverlay"), 1);
    }

    // Without a session the configuration is not read at all.
    void noSyncWhileSignedOut()
    {
        auto r = rig();
        auto p = provider(*r);
        r->account->config = QJsonObject{{"policy_overlay", overlayOf({{"a.example", "tunnel"}})}};
        AwaitTask::run(p->attachAccount(*r->account));
        // Attached a second time because a repeated attach is what reads the configuration in
        // configurationSync(); here it must still be ignored.
        AwaitTask::run(p->attachAccount(*r->account));
        QVERIFY(p->personal().isEmpty());
    }
};

// Makes a QCoreApplication, so the tests run without a display but still have the event loop that
// timers and network replies need.
QTEST_GUILESS_MAIN(TestPolicyProvider)
#include "tst_policy_provider.moc"
