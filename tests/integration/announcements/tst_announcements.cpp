// SPDX-License-Identifier: MIT
// Announcements: strict record parsing, the service's requests and errors,
// and the holder's sign-in transitions, polling, language and dismissal,
// against the account server emulator.
#include "services/account/ApiException.h"
#include "services/account/HttpClientException.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/announcements/AnnouncementProvider.h"
#include "services/announcements/AnnouncementService.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/system/AppLifecycle.h"
#include "support/AccountRig.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The emulator's counters, forced answers and delays are keyed by this path, so the tests use it
// both to provoke a case and to check what was sent. A dismissal has a path of its own beneath it,
// built in dismissFailureIsIgnored.
const QString ListPath = QStringLiteral("/api/v1/me/announcements");
// The order matters as much as the ids: lists are compared whole, first() is the announcement
// expected on top, and mid(1) is what remains once that one is dismissed.
const QStringList DemoIds{QStringLiteral("maintenance-frankfurt"), QStringLiteral("invite-friends"),
                          QStringLiteral("new-locations")};

// Reduces a list to its ids, so one comparison checks membership and order without depending on
// the language of the texts.
QStringList idsOf(const QList<Announcement> &items)
{
    QStringList ids;
    for (const Announcement &item : items)
        ids << item.id;
    return ids;
}

// With an hour between polls, none comes due during a test. The requests a test counts therefore
// come from its own calls, which is what makes exact counts such as 0 or 1 possible.
AnnouncementTiming quietTiming()
{
    return {std::chrono::hours(1), std::chrono::seconds(15)};
}

} // namespace

// The record tests work on JSON alone. The service tests call AnnouncementService directly with a
// signed-in account, and the holder tests go through AnnouncementProvider and observe its list,
// its signal and the requests the emulator counted. The emulator, bridge and lifecycle are shared
// by the tests and reset in init(), while accounts, services and providers are made anew in each
// test.
class TestAnnouncements : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    // Must stay above m_bridge, which is constructed from it. Members are built in declaration
    // order and destroyed in reverse.
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;
    AppLifecycle m_lifecycle;
    int m_accounts = 0;

    QString newEmail() { return QStringLiteral("notice%1@example.com").arg(++m_accounts); }

    // The caller owns the rig. Services and providers are created from its account, so tests
    // declare the rig first and it is destroyed after them.
    std::unique_ptr<AccountRig> signedInRig()
    {
        auto r = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
        r->signUp(newEmail());
        return r;
    }

    // Counts since the last reset of the server or its counters. Tests therefore call
    // resetCounters() just before the step they measure, which leaves out the fetch made by
    // attachAccount.
    int listRequests() { return m_server.requestCount(ListPath); }

private slots:
    void initTestCase()
    {
        UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
        // A failure here stops the run: QTest executes no test function after initTestCase has
        // failed, so the others need not check for a server.
        if (!m_server.start())
            QFAIL(qPrintable(m_server.error()));
    }

    // QTest calls this before each test function and again before each data row, so a forced
    // answer or delay left unused by one row does not reach the next.
    void init()
    {
        m_server.reset();
        // pollingAndForeground switches this shared object between states. Starting from active
        // means that a later change to inactive is a real change.
        m_lifecycle.setState(Qt::ApplicationActive);
    }

    // ---- Records ----

    void parsesEveryField()
    {
        // The JSON carries a locale, but the expected record below has no value for it. A text
        // locale is accepted, while listParsing shows that one of the wrong type is still refused.
        const Announcement a = Announcement::fromJson(
            QJsonDocument::fromJson("{\"id\": \"n1\", \"style\": \"warning\", \"title\": \"T\", \"body\": \"B\","
                                    " \"cta_url\": \"https://example.org/x\", \"cta_label\": \"Go\","
                                    " \"dismissible\": false, \"locale\": \"en\"}")
                .object());
        QCOMPARE(
            a, (Announcement{QStringLiteral("n1"), QStringLiteral("warning"), QStringLiteral("T"), QStringLiteral("B"),
                             QStringLiteral("https://example.org/x"), QStringLiteral("Go"), false}));
        // A null member counts as absent: style falls back to "info" just as it would if the key
        // were missing.
        const Announcement defaults = Announcement::fromJson(QJsonObject{{"id", "n2"}, {"style", QJsonValue()}});
        QCOMPARE(defaults, (Announcement{QStringLiteral("n2")}));
        QCOMPARE(defaults.style, QStringLiteral("info"));
        QVERIFY(defaults.dismissible);
    }

    void listParsing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count"); // -1: the whole list fails
        QTest::addRow("absent list") << QByteArray("{}") << 0;
        QTest::addRow("null list") << QByteArray("{\"announcements\": null}") << 0;
        QTest::addRow("two") << QByteArray("{\"announcements\": [{\"id\": \"a\"}, {\"id\": \"b\"}]}") << 2;
        // One bad element fails the list as a whole. The valid "a" before it is not returned as a
        // partial result.
        QTest::addRow("one without id") << QByteArray("{\"announcements\": [{\"id\": \"a\"}, {\"title\": \"x\"}]}")
                                        << -1;
        QTest::addRow("numeric id") << QByteArray("{\"announcements\": [{\"id\": 5}]}") << -1;
        QTest::addRow("dismissible as text")
            << QByteArray("{\"announcements\": [{\"id\": \"a\", \"dismissible\": \"no\"}]}") << -1;
        QTest::addRow("locale as number") << QByteArray("{\"announcements\": [{\"id\": \"a\", \"locale\": 1}]}") << -1;
        QTest::addRow("element not an object") << QByteArray("{\"announcements\": [\"a\"]}") << -1;
        QTest::addRow("list an object") << QByteArray("{\"announcements\": {}}") << -1;
    }

    void listParsing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        // Each body in the table is a JSON object, so the wrong shapes lie inside it. Text that is
        // not JSON would become an empty object here and read as an absent list with 0 items;
        // failedFetchKeepsTheList covers that case through the service.
        const QJsonObject json = QJsonDocument::fromJson(body).object();
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(ResponseTypeException, Announcement::listFromJson(json));
            return;
        }
        QCOMPARE(Announcement::listFromJson(json).size(), count);
    }

    void callToActionUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::addRow("https") << "https://example.org/offer?x=1" << true;
        QTest::addRow("http") << "http://127.0.0.1:8787/app/referral" << true;
        // URL schemes are case-insensitive, so this row must open like its lower-case form.
        QTest::addRow("upper-case scheme") << "HTTPS://example.org" << true;
        QTest::addRow("javascript") << "javascript:alert(1)" << false;
        QTest::addRow("file") << "file:///etc/passwd" << false;
        QTest::addRow("mailto") << "mailto:a@example.org" << false;
        QTest::addRow("custom scheme") << "halvex://config" << false;
        QTest::addRow("relative") << "/app/referral" << false;
        // The scheme alone is not enough: this one is allowed, but the URL names no host and is
        // refused.
        QTest::addRow("no host") << "https://" << false;
        QTest::addRow("empty") << "" << false;
    }

    void callToActionUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        // The callback stands in for the system's URL opener and records the target. It returns
        // true each time, so a false from openCallToAction comes from the check of the URL and not
        // from a failed opening.
        AnnouncementProvider provider(m_lifecycle, quietTiming(), [&](const QUrl &target) {
            opened << target;
            return true;
        });
        QCOMPARE(provider.openCallToAction(url), opens);
        // A refused URL must not reach the opener at all; a false result alone would not show
        // that.
        QCOMPARE(opened.size(), opens ? 1 : 0);
        QCOMPARE(AnnouncementProvider::callToActionUrl(url).isEmpty(), !opens);
    }

    // ---- Service ----

    void fetchSendsLanguageAndToken()
    {
        auto r = signedInRig();
        auto service = AnnouncementService::create(*r->account);
        const QList<Announcement> items = AwaitTask::run(service->fetch(QStringLiteral("fa")));
        QCOMPARE(idsOf(items), DemoIds);
        QCOMPARE(items.first().title, QStringLiteral("نگهداری برنامه‌ریزی‌شده"));
        const QJsonObject seen = m_server.lastRequest(ListPath);
        QCOMPARE(seen.value("query").toObject().value("lang").toString(), QStringLiteral("fa"));
        QCOMPARE(seen.value("authorization_scheme").toString(), QStringLiteral("Bearer"));
        // The application's own user agent is not sent on these requests.
        QVERIFY(!seen.value("user_agent").toString().startsWith(QStringLiteral("halvex-")));
        QVERIFY(!UserAgent::value().isEmpty());

        // With no language the parameter is left out of the query altogether, not sent with an
        // empty value.
        AwaitTask::run(service->fetch(QString()));
        QVERIFY(!m_server.lastRequest(ListPath).value("query").toObject().contains("lang"));
    }

    void fetchErrors_data()
    {
        QTest::addColumn<int>("status");
        // Used twice: as the number of answers to force and as the number of list requests
        // expected. For 401 it is 2, the first request and the one repeated after the renewal; the
        // other statuses are not repeated, so it is 1.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        // A 401 that persists after the renewal the wrapper makes.
        QTest::addRow("401 twice") << 401 << 2 << "unauthorized";
        QTest::addRow("500") << 500 << 1 << "http_500";
        QTest::addRow("404") << 404 << 1 << "http_404";
    }

    void fetchErrors()
    {
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(QString, message);
        auto r = signedInRig();
        auto service = AnnouncementService::create(*r->account);
        m_server.forceStatus(ListPath, status, count);
        // Clears the requests made by signing up, so the refresh count below belongs to the fetch
        // alone. The forced answers have to survive this call.
        m_server.resetCounters();
        // The flag starts false and is set only in the handler, so a fetch that returns normally
        // fails the test too.
        bool matched = false;
        try {
            AwaitTask::run(service->fetch(QStringLiteral("en")));
        } catch (const ApiException &error) {
            matched = error.message() == message && error.statusCode() == status;
        }
        QVERIFY(matched);
        QCOMPARE(listRequests(), count);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), status == 401 ? 1 : 0);
        // Even a 401 that persists after a successful renewal does not sign the account out.
        QVERIFY(r->account->signedIn());
    }

    // One 401 is answered by renewing the session and asking once more.
    void fetchRetriesOnceAfter401()
    {
        auto r = signedInRig();
        auto service = AnnouncementService::create(*r->account);
        m_server.forceStatus(ListPath, 401, 1);
        QCOMPARE(AwaitTask::run(service->fetch(QStringLiteral("en"))).size(), 3);
    }

    // The whole exchange is limited (15 seconds, shortened here).
    void requestLimit()
    {
        auto r = signedInRig();
        // The 200 ms limit is well below the 1500 ms the server waits. Ending before 1400 ms shows
        // that the limit ended the request and not the late answer.
        auto service = AnnouncementService::create(*r->account, 200ms);
        m_server.delay(ListPath, 1500, 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(HttpClientException, AwaitTask::run(service->fetch(QStringLiteral("en"))));
        QVERIFY(clock.elapsed() < 1400);
    }

    void withoutSessionNothingIsSent()
    {
        // This rig never signs up, so it has no session. Both calls then finish quietly, the fetch
        // with an empty list, and neither throws.
        AccountRig r(m_server.apiBaseUrl(), m_bridge);
        auto service = AnnouncementService::create(*r.account);
        m_server.resetCounters();
        QVERIFY(AwaitTask::run(service->fetch(QStringLiteral("en"))).isEmpty());
        AwaitTask::run(service->dismiss(QStringLiteral("new-locations")));
        // Counts requests to all paths, since a dismissal would not show up under ListPath.
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // The id is one path segment: "?" and blanks cannot change the request.
    void dismissEncodesTheId()
    {
        auto r = signedInRig();
        // Adds an announcement whose id holds a blank and a "?". Left unencoded, the "?" would
        // start the query, and the rest of the id and "/dismiss" would drop out of the path. The
        // item being gone from the last fetch shows that the full id arrived.
        m_server.call("POST", QStringLiteral("/__control/announcements"),
                      {{"id", "spring sale?x=1"}, {"texts", QJsonObject{{"en", QJsonObject{{"title", "Sale"}}}}}});
        auto service = AnnouncementService::create(*r->account);
        QCOMPARE(AwaitTask::run(service->fetch(QStringLiteral("en"))).first().id, QStringLiteral("spring sale?x=1"));
        AwaitTask::run(service->dismiss(QStringLiteral("spring sale?x=1")));
        QCOMPARE(idsOf(AwaitTask::run(service->fetch(QStringLiteral("en")))), DemoIds);
    }

    // ---- Holder ----

    void followsSignInAndOut()
    {
        // Kept in a variable because the same account signs in again at the end; signedInRig()
        // would not give the address back.
        const QString email = newEmail();
        auto r = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
        r->signUp(email);
        AnnouncementProvider provider(m_lifecycle, quietTiming());
        QVERIFY(!provider.top());
        // The test attaches the account again after each sign-in or sign-out, and the provider
        // acts on the difference from its previous state. Signed out to signed in fetches and
        // starts polling, signed in to signed out clears the list and stops it, and no difference
        // sends nothing.
        AwaitTask::run(provider.attachAccount(*r->account));
        QVERIFY(provider.signedIn());
        QVERIFY(provider.polling());
        QCOMPARE(idsOf(provider.items()), DemoIds);
        QCOMPARE(provider.top()->id, DemoIds.first());
        QCOMPARE(provider.property("top").toMap().value("id").toString(), DemoIds.first());

        // Another attachment while signed in only replaces the service.
        m_server.resetCounters();
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(listRequests(), 0);

        r->signOut();
        // Created after the sign-out and just before the attachment, so the single signal counted
        // is the one for clearing the list.
        QSignalSpy changed(&provider, &AnnouncementProvider::changed);
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(changed.count(), 1);
        QVERIFY(provider.items().isEmpty());
        QVERIFY(!provider.top());
        QVERIFY(!provider.polling());
        QVERIFY(!provider.signedIn());

        // Signing in again fetches at once.
        r->signIn(email);
        m_server.resetCounters();
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(listRequests(), 1);
        QCOMPARE(idsOf(provider.items()), DemoIds);
        QVERIFY(provider.polling());
    }

    void languageSwitch()
    {
        auto r = signedInRig();
        AnnouncementProvider provider(m_lifecycle, quietTiming());
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(provider.top()->title, QStringLiteral("Planned maintenance"));
        m_server.resetCounters();

        QSignalSpy changed(&provider, &AnnouncementProvider::changed);
        // Returns before the new texts are there. The code changes at once, but the title has to
        // be waited for, because the list is replaced only when the fetch has finished.
        provider.setLanguage(QStringLiteral("fa"));
        QCOMPARE(provider.languageCode(), QStringLiteral("fa"));
        QTRY_COMPARE_WITH_TIMEOUT(provider.top()->title,
                                  QStringLiteral("نگهداری برنامه‌ریزی‌شده"), 5000);
        QCOMPARE(listRequests(), 1);
        QCOMPARE(m_server.lastRequest(ListPath).value("query").toObject().value("lang").toString(),
                 QStringLiteral("fa"));

        // The same language, or none, does not fetch.
        provider.setLanguage(QStringLiteral("fa"));
        provider.setLanguage(QString());
        // Leaves time for an unwanted request to reach the server; without the pause the count
        // could be read too early and pass.
        QTest::qWait(100);
        QCOMPARE(listRequests(), 1);
        QCOMPARE(provider.languageCode(), QStringLiteral("fa"));
    }

    // The banner moves on at once; the server hears about it afterwards and
    // the dismissal holds for this account only.
    void dismissFirstOfThree()
    {
        auto r = signedInRig();
        auto other = signedInRig();
        AnnouncementProvider provider(m_lifecycle, quietTiming());
        AwaitTask::run(provider.attachAccount(*r->account));
        QCOMPARE(provider.items().size(), 3);

        // The task is held, not awaited, so the next two checks see the state at its first
        // suspension: the item is already gone from the list while the request may still be under
        // way.
        QCoro::Task<void> dismissal = provider.dismiss(DemoIds.first());
        QCOMPARE(provider.top()->id, DemoIds.at(1));
        QCOMPARE(provider.items().size(), 2);
        AwaitTask::run(std::move(dismissal));

        // Replaces the local list with the server's. Without it, the shorter list would only prove
        // the local removal.
        AwaitTask::run(provider.refresh());
        QCOMPARE(idsOf(provider.items()), DemoIds.mid(1));
        AnnouncementProvider otherProvider(m_lifecycle, quietTiming());
        AwaitTask::run(otherProvider.attachAccount(*other->account));
        QCOMPARE(idsOf(otherProvider.items()), DemoIds);
    }

    // A dismissal the server refuses is not retried; the item comes back
    // with the next fetch.
    void dismissFailureIsIgnored()
    {
        auto r = signedInRig();
        AnnouncementProvider provider(m_lifecycle, quietTiming());
        AwaitTask::run(provider.attachAccount(*r->account));
        // Has to match the path the service builds, or the forced 500 would not apply. This id has
        // only letters and a hyphen, so encoding leaves it unchanged.
        const QString path = ListPath + QLatin1Char('/') + DemoIds.first() + QStringLiteral("/dismiss");
        // Only one answer is forced, so a retry would succeed and raise the count below to 2.
        m_server.forceStatus(path, 500, 1);
        AwaitTask::run(provider.dismiss(DemoIds.first()));
        QCOMPARE(provider.items().size(), 2);
        QCOMPARE(m_server.requestCount(path), 1);
        AwaitTask::run(provider.refresh());
        QCOMPARE(idsOf(provider.items()), DemoIds);
    }

    void failedFetchKeepsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("server error") << 500 << QByteArray();
        QTest::addRow("announcement without id") << 200 << QByteArray("{\"announcements\": [{\"title\": \"x\"}]}");
        QTest::addRow("not JSON") << 200 << QByteArray("maintenance");
    }

    void failedFetchKeepsTheList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto r = signedInRig();
        AnnouncementProvider provider(m_lifecycle, quietTiming());
        AwaitTask::run(provider.attachAccount(*r->account));
        // An empty body in the table means that no body is forced, which is passed as a null
        // value. The other rows send their text as it is, labelled as JSON even where it is not.
        m_server.forceStatus(ListPath, status, 1, body.isEmpty() ? QJsonValue() : QJsonValue(QString::fromUtf8(body)),
                             {}, QStringLiteral("application/json"));
        QSignalSpy changed(&provider, &AnnouncementProvider::changed);
        // The failure does not come out of refresh(): the task ends normally, the old items stay
        // and no change is signalled.
        AwaitTask::run(provider.refresh());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(idsOf(provider.items()), DemoIds);
    }

    // Every minute (shortened here) and on each return to the foreground,
    // only while signed in.
    void pollingAndForeground()
    {
        auto r = signedInRig();
        AnnouncementProvider provider(m_lifecycle, {40ms, 15s});
        AwaitTask::run(provider.attachAccount(*r->account));
        m_server.resetCounters();
        // The fetch made by attaching came before the reset, so two requests here are two polls.
        QTRY_VERIFY_WITH_TIMEOUT(listRequests() >= 2, 5000);

        provider.dispose();
        QVERIFY(!provider.polling());
        // A poll already under way may still arrive after dispose(). It is given time to do so
        // before the counters are cleared, so that it is not taken for a new one.
        QTest::qWait(100);
        m_server.resetCounters();
        m_lifecycle.setState(Qt::ApplicationInactive);
        m_lifecycle.setState(Qt::ApplicationActive);
        QTest::qWait(150);
        QCOMPARE(listRequests(), 0); // disposed: no longer following the foreground

        // A new provider with quiet timing, so that a request can come only from the change of
        // state: none on leaving the foreground, one on returning.
        AnnouncementProvider quiet(m_lifecycle, quietTiming());
        AwaitTask::run(quiet.attachAccount(*r->account));
        m_server.resetCounters();
        m_lifecycle.setState(Qt::ApplicationInactive);
        QTest::qWait(50);
        QCOMPARE(listRequests(), 0);
        m_lifecycle.setState(Qt::ApplicationActive);
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(), 1, 5000);
    }
};

// Runs on a QCoreApplication, which supplies the event loop the requests and timers need without a
// display.
QTEST_GUILESS_MAIN(TestAnnouncements)
#include "tst_announcements.moc"
