// SPDX-License-Identifier: MIT
#include "TinyHttpResponder.h"

#include "services/account/HttpClientException.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/update/UpdateProvider.h"
#include "services/update/UpdateService.h"
#include "support/AwaitTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Builds the body of a release answer. The url key is left out entirely when no url is given, so
// release("0.1.15") stands for a server that names a version but no download address.
QByteArray release(const QString &version, const QString &url = {})
{
    QJsonObject body{{"platform", "windows"}, {"display_name", "Halvex"}, {"version", version}};
    if (!url.isEmpty())
        body.insert(QStringLiteral("url"), url);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A provider on an injected clock, starting at 10:00.
struct Rig {
    // Held by reference and owned by the test, so what one provider stores is still there for the
    // next one after restart(). It must be declared before the Rig.
    MemoryPreferencesStore &prefs;
    // Tests move time by assigning to this. Nothing advances it by itself, so a spacing of hours
    // is tested without waiting.
    QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
    QList<QUrl> opened;
    // Declared last and therefore destroyed first: its clock and opener callbacks point back into
    // this Rig and use the members above.
    std::unique_ptr<UpdateProvider> provider;

    explicit Rig(MemoryPreferencesStore &store) : prefs(store) { restart(); }

    // Plays an app restart: a new provider on the same preferences, clock and list of opened
    // pages. The new provider has no server address until a test attaches one, and connections or
    // spies made on the previous provider do not carry over.
    void restart()
    {
        // Both callbacks capture this, so a Rig has to stay where it was built. The clock reads
        // now at the moment of the call, which lets a later assignment reach a provider that
        // already exists.
        provider = std::make_unique<UpdateProvider>(
            prefs, [this] { return now; }, UpdateTiming{},
            [this](const QUrl &url) {
                // Records the page instead of opening a browser, and reports success, so a false
                // from openDownloadPage comes from the provider and not from here.
                opened << url;
                return true;
            });
    }
    // Asks regardless of the six-hour spacing, as the user's own "Check for updates" does, and
    // returns once the check has ended.
    void checkNow() { AwaitTask::run(provider->checkNow()); }
    // The automatic variant: it sends a request only when a check is due, so tests count the
    // server's requests to see which way it went.
    void maybeCheck() { AwaitTask::run(provider->maybeCheck()); }
    // attachAccount starts its check without waiting for it.
    bool attachAndSettle(const QString &address)
    {
        provider->attachAccount(address);
        // Also true at once when attaching started no check, so the result alone does not prove
        // that a request was sent. Tests that care compare requests().size() afterwards.
        return QTest::qWaitFor([this] { return !provider->checking(); }, 10000);
    }
};

} // namespace

class TestUpdateHttp : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, which undoes the build
    // version or platform that a single test sets for itself.
    void init() { UserAgent::init(QStringLiteral("0.1.14+67f36e6"), QStringLiteral("windows")); }

    // ---- UpdateService ----

    // Guards against a wrong path, a missing or replaced user agent, or an
    // authorisation header on the public endpoint.
    void fetchLatestSendsThePublicRequest()
    {
        TinyHttpResponder server;
        // The answer has to be scripted before the fetch, since the responder replies with
        // whatever status and body are current.
        server.answer(200, release(QStringLiteral("0.1.15"), QStringLiteral("https://dl.example/h.exe")));
        UpdateService service(server.baseUrl());
        const std::optional<UpdateInfo> info = AwaitTask::run(service.fetchLatest(QStringLiteral("windows")));
        // A failed QVERIFY leaves the function, so the dereferences below are reached only with a
        // value.
        QVERIFY(info);
        QCOMPARE(info->version, QStringLiteral("0.1.15"));
        QCOMPARE(info->url, QStringLiteral("https://dl.example/h.exe"));

        QCOMPARE(server.requests().size(), 1);
        // A reference into the responder's own list; it holds while no further request is
        // appended, which is why the single request is confirmed first.
        const TinyHttpResponder::Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/api/v1/public/updates/windows"));
        // Only "0.1.14" of the build string "0.1.14+67f36e6" is sent; the part from the plus sign
        // on stays out. Comparing optionals also tells an absent header from an empty one.
        QCOMPARE(request.header("User-Agent"), std::optional<QByteArray>("halvex-windows/0.1.14"));
        QCOMPARE(request.header("Accept"), std::optional<QByteArray>("application/json"));
        QVERIFY(!request.header("Authorization"));
    }

    // Guards against a platform tag breaking out of its path segment.
    void platformIsOnePathSegment()
    {
        TinyHttpResponder server;
        server.answer(404, "{}");
        UpdateService service(server.baseUrl());
        // The result is not used, because only the request line matters here. The 404 makes the
        // fetch end normally, without an exception.
        AwaitTask::run(service.fetchLatest(QStringLiteral("win/../x y")));
        // The slash becomes %2F and the space %20, while the dots stay. Left unencoded, "win/../x
        // y" could be resolved as a path and end at "updates/x y", a different resource.
        QCOMPARE(server.requests().first().target, QByteArray("/api/v1/public/updates/win%2F..%2Fx%20y"));
    }

    // Guards against error statuses or odd JSON being taken as an update,
    // and against unreadable answers passing as "no update".
    void fetchLatestAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // a version, "none", "format" or "type"
        QTest::addRow("200 object") << 200 << release(QStringLiteral("0.1.15")) << "0.1.15";
        QTest::addRow("404") << 404 << QByteArray("{\"error\":\"unknown_platform\"}") << "none";
        QTest::addRow("500 with text") << 500 << QByteArray("boom") << "none";
        QTest::addRow("204 empty") << 204 << QByteArray() << "none";
        // Only status 200 is read as a release: this body is a valid one with a high version, yet
        // 201 yields no update.
        QTest::addRow("201 object") << 201 << release(QStringLiteral("9.0.0")) << "none";
        // The version sits inside an array, so only a top-level object counts. The two rows below
        // do the same for other valid JSON that is not an object.
        QTest::addRow("200 array") << 200 << QByteArray("[{\"version\":\"9.0.0\"}]") << "none";
        QTest::addRow("200 null") << 200 << QByteArray("null") << "none";
        QTest::addRow("200 string") << 200 << QByteArray("\"0.1.15\"") << "none";
        // An empty version means no update, even though a url is present.
        QTest::addRow("200 empty version") << 200 << QByteArray("{\"version\":\"\",\"url\":\"https://x\"}") << "none";
        QTest::addRow("200 not JSON") << 200 << QByteArray("<html>") << "format";
        // The counterpart of the 204 row: an empty body is "no update" with 204, but unreadable
        // with 200, where JSON is expected.
        QTest::addRow("200 empty body") << 200 << QByteArray() << "format";
        // Readable JSON whose version has the wrong type is reported with an exception of its own,
        // apart from text that is not JSON.
        QTest::addRow("200 version is a number") << 200 << QByteArray("{\"version\":15}") << "type";
    }
    void fetchLatestAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        TinyHttpResponder server;
        server.answer(status, body);
        UpdateService service(server.baseUrl());
        if (outcome == QLatin1String("format")) {
            QVERIFY_THROWS_EXCEPTION(ResponseFormatException,
                                     AwaitTask::run(service.fetchLatest(QStringLiteral("windows"))));
        } else if (outcome == QLatin1String("type")) {
            QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                     AwaitTask::run(service.fetchLatest(QStringLiteral("windows"))));
        } else {
            const std::optional<UpdateInfo> info = AwaitTask::run(service.fetchLatest(QStringLiteral("windows")));
            // "none" is no version any row sends, so a missing result cannot be confused with a
            // parsed one.
            QCOMPARE(info ? info->version : QStringLiteral("none"), outcome);
        }
    }

    // Guards against a server that never answers hanging the check.
    void headerLimit()
    {
        TinyHttpResponder server;
        server.stayMute();
        // The limit is passed in to keep the test short, and it shows up in the message: 300 ms is
        // printed as 0.3s.
        UpdateService service(server.baseUrl(), 300ms);
        // Caught by hand because the kind and the text of the exception are compared, not just its
        // type.
        try {
            AwaitTask::run(service.fetchLatest(QStringLiteral("windows")));
            // Reached only if the fetch returned normally; an exception of another type passes the
            // handler below and fails the test as well.
            QFAIL("no time-out");
        } catch (const HttpClientException &error) {
            QCOMPARE(error.kind(), HttpClientException::Kind::Timeout);
            QCOMPARE(error.message(), QStringLiteral("request timed out after 0.3s — check network / DNS"));
        }
    }

    // Guards against a refused connection reading as "no update".
    void refusedConnectionFails()
    {
        QString address;
        {
            // Lives only for this block. Its port was really bound, and after the closing brace
            // nobody listens there, so the connection is refused and not left to time out.
            TinyHttpResponder closed;
            address = closed.baseUrl();
        }
        UpdateService service(address);
        QVERIFY_THROWS_EXCEPTION(HttpClientException, AwaitTask::run(service.fetchLatest(QStringLiteral("windows"))));
    }

    // ---- UpdateProvider ----

    // Guards against checking more often than every six hours, and against
    // the spacing being forgotten across a restart.
    void sixHourSpacing()
    {
        TinyHttpResponder server;
        server.answer(200, release(QStringLiteral("0.1.14")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(rig.provider->lastCheck(), std::optional<QDateTime>(rig.now));
        // The stored form is milliseconds since the epoch; it is what a restarted provider has to
        // go by.
        QCOMPARE(prefs.integer(UpdateProvider::LastCheckKey), std::optional<qint64>(rig.now.toMSecsSinceEpoch()));

        const QDateTime tenOClock = rig.now;
        // 5 * 3600 + 59 * 60 is 21540 seconds, one minute short of the 21600 that make up six
        // hours.
        rig.now = tenOClock.addSecs(5 * 3600 + 59 * 60); // 15:59
        // Coming to the foreground is the second automatic trigger. A check it starts shows in
        // checking() on return, so the next line needs no waiting.
        rig.provider->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!rig.provider->checking());
        rig.maybeCheck();
        QCOMPARE(server.requests().size(), 1);

        // The new provider never saw the first check. It can only keep the spacing by reading the
        // check time from the preferences.
        rig.restart();
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(server.requests().size(), 1);

        // Counted from the first check, not from 15:59. Exactly six hours is already due, so the
        // limit itself is included.
        rig.now = tenOClock.addSecs(6 * 3600); // 16:00
        rig.provider->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(rig.provider->checking());
        // The lifecycle call hands back no task to await, so the event loop is run until the check
        // ends.
        QTRY_VERIFY(!rig.provider->checking());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(rig.provider->lastCheck(), std::optional<QDateTime>(rig.now));
    }

    // Guards against a stored check time in the future (a clock that was
    // set back) silencing the checks until that time.
    void lastCheckInTheFutureIsDue()
    {
        TinyHttpResponder server;
        server.answer(404, "{}");
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        // With a stored time 300 days ahead, the elapsed time is negative. A bare "at least six
        // hours have passed" would stay false for 300 days and six hours.
        prefs.setInt(UpdateProvider::LastCheckKey, rig.now.addDays(300).toMSecsSinceEpoch());
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(server.requests().size(), 1);
    }

    // Guards against a 404 counting as a failure (asked again at every
    // foreground return) or as an update.
    void notFoundIsNoUpdateAndCountsAsACheck()
    {
        TinyHttpResponder server;
        server.answer(404, "{\"error\":\"unknown_platform\"}");
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QVERIFY(!rig.provider->info());
        QCOMPARE(rig.provider->lastCheck(), std::optional<QDateTime>(rig.now));
        QVERIFY(prefs.integer(UpdateProvider::LastCheckKey));
        // One minute after the 404 the automatic check has to hold back, because the 404 was
        // recorded like any other completed check.
        rig.now = rig.now.addSecs(60);
        rig.maybeCheck();
        QCOMPARE(server.requests().size(), 1);
        // A check on request goes out despite the spacing and shows that a 404 reads as "up to
        // date", not as an error.
        rig.checkNow();
        QCOMPARE(rig.provider->state(), UpdateCheckState::UpToDate);
    }

    // Guards against a failed check recording a check time (no retry) or
    // passing as "up to date".
    void failedCheckIsRetried()
    {
        TinyHttpResponder server;
        // The status is 200, so the failure comes from reading the body and not from the status.
        server.answer(200, "<html>maintenance</html>");
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QVERIFY(!rig.provider->lastCheck());
        QVERIFY(!prefs.contains(UpdateProvider::LastCheckKey));

        rig.checkNow();
        QCOMPARE(rig.provider->state(), UpdateCheckState::Error);

        server.answer(200, release(QStringLiteral("0.1.15")));
        // The clock has not moved since the start; this check is due only because neither failure
        // left a check time behind.
        rig.maybeCheck();
        // One request from attaching, one from checkNow() and one from maybeCheck().
        QCOMPARE(server.requests().size(), 3);
        QVERIFY(rig.provider->info());
        QVERIFY(rig.provider->lastCheck());
    }

    // Guards against offering the same, an older, or any version to a build
    // that does not know its own.
    void checkNowStates_data()
    {
        QTest::addColumn<QString>("buildVersion");
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<UpdateCheckState>("expectState");
        QTest::addColumn<QString>("expectBanner"); // empty: none
        QTest::addRow("same version") << "0.1.14+abc"
                                      << "0.1.14" << UpdateCheckState::UpToDate << "";
        // A pre-release of a higher version counts as newer than the build: 0.1.15-rc1 is offered
        // to 0.1.14.
        QTest::addRow("release candidate is newer") << "0.1.14+abc"
                                                    << "0.1.15-rc1" << UpdateCheckState::Available << "0.1.15-rc1";
        QTest::addRow("older on the server") << "0.1.14+abc"
                                             << "0.1.13" << UpdateCheckState::UpToDate << "";
        // Nothing stands before the plus sign, so the build has no version to compare with and
        // even 9.9.9 is not offered.
        QTest::addRow("unknown own version") << "+abc"
                                             << "9.9.9" << UpdateCheckState::UpToDate << "";
    }
    void checkNowStates()
    {
        QFETCH(QString, buildVersion);
        QFETCH(QString, serverVersion);
        QFETCH(UpdateCheckState, expectState);
        QFETCH(QString, expectBanner);
        // Replaces what init() set, and comes before the Rig so that the provider meets this build
        // version from its start.
        UserAgent::init(buildVersion, QStringLiteral("windows"));
        TinyHttpResponder server;
        server.answer(200, release(serverVersion));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        rig.now = rig.now.addSecs(1);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));

        QList<UpdateCheckState> seen;
        // Connected after the automatic check has settled, so the list holds only the states that
        // checkNow() goes through.
        connect(rig.provider.get(), &UpdateProvider::changed, this, [&seen, &rig] { seen << rig.provider->state(); });
        rig.checkNow();
        // Only the first and last states are pinned; how many signals come in between is left
        // open.
        QCOMPARE(seen.first(), UpdateCheckState::Checking);
        QCOMPARE(seen.last(), expectState);
        QCOMPARE(rig.provider->state(), expectState);
        const std::optional<UpdateInfo> banner = rig.provider->bannerInfo();
        QCOMPARE(banner ? banner->version : QString(), expectBanner);
        // The value form of the banner has to agree with bannerInfo(): null exactly when there is
        // no banner.
        QCOMPARE(rig.provider->bannerInfoValue().isNull(), expectBanner.isEmpty());
        // Attaching made the first request and checkNow() the second, although no time passed
        // between them.
        QCOMPARE(server.requests().size(), 2);
    }

    // Guards against "You're on the latest version" when nothing was asked.
    void checkNowWithoutAnythingToAskIsAnError_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("attach");
        QTest::addRow("no server address") << "windows" << false;
        QTest::addRow("web platform") << "web" << true;
        QTest::addRow("unknown platform") << "unknown" << true;
    }
    void checkNowWithoutAnythingToAskIsAnError()
    {
        QFETCH(QString, platform);
        QFETCH(bool, attach);
        UserAgent::init(QStringLiteral("0.1.14"), platform);
        TinyHttpResponder server;
        // A newer version is ready on purpose: a request sent by mistake would turn the state into
        // Available and appear in the request list.
        server.answer(200, release(QStringLiteral("0.1.15")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        if (attach)
            QVERIFY(rig.attachAndSettle(server.baseUrl()));
        // With no address, or a platform that has no updates to ask for, the check ends in Error
        // without a request and without recording a time.
        rig.checkNow();
        QCOMPARE(rig.provider->state(), UpdateCheckState::Error);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!rig.provider->lastCheck());
    }

    // Guards against "Later" being forgotten at restart, or hiding every
    // later version too.
    void snoozeSurvivesRestartAndANewerVersionShowsAgain()
    {
        TinyHttpResponder server;
        server.answer(200, release(QStringLiteral("0.1.15")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(rig.provider->bannerInfo()->version, QStringLiteral("0.1.15"));

        // Created after the first check, so the count covers snooze() alone.
        QSignalSpy changed(rig.provider.get(), &UpdateProvider::changed);
        rig.provider->snooze();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!rig.provider->bannerInfo());
        // Snoozing hides the banner but keeps the known update; only bannerInfo() takes the
        // snoozed version into account.
        QCOMPARE(rig.provider->info()->version, QStringLiteral("0.1.15"));
        QCOMPARE(prefs.string(UpdateProvider::SnoozedVersionKey), std::optional<QString>(QStringLiteral("0.1.15")));

        rig.restart();
        // Seven hours later a check is due again, so the new provider learns of 0.1.15 from the
        // server and the preferences have to keep it hidden.
        rig.now = rig.now.addSecs(7 * 3600);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(rig.provider->info()->version, QStringLiteral("0.1.15"));
        QVERIFY(!rig.provider->bannerInfo());

        // The snooze is tied to the stored version 0.1.15, so 0.1.16 brings the banner back
        // without anything being reset.
        server.answer(200, release(QStringLiteral("0.1.16")));
        rig.now = rig.now.addSecs(7 * 3600);
        rig.maybeCheck();
        QCOMPARE(rig.provider->bannerInfo()->version, QStringLiteral("0.1.16"));
    }

    // Guards against listeners being woken by checks that change nothing.
    void notifiesOnlyWhenTheVersionChanges()
    {
        TinyHttpResponder server;
        server.answer(200, release(QStringLiteral("0.1.15"), QStringLiteral("https://a.example/1")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        // Set up before attaching: the one signal expected below is the step from no update to
        // 0.1.15. An automatic check does not announce its start or end.
        QSignalSpy changed(rig.provider.get(), &UpdateProvider::changed);
        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QCOMPARE(changed.count(), 1);

        // Same version, different url. The request goes out, but listeners hear nothing, since the
        // version decides.
        server.answer(200, release(QStringLiteral("0.1.15"), QStringLiteral("https://a.example/2")));
        rig.now = rig.now.addSecs(6 * 3600);
        rig.maybeCheck();
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(changed.count(), 1);

        // A 404 withdraws the known update; going from 0.1.15 to none is a change and gives the
        // second signal.
        server.answer(404, "{}");
        rig.now = rig.now.addSecs(6 * 3600);
        rig.maybeCheck();
        QCOMPARE(changed.count(), 2);
        QVERIFY(!rig.provider->info());
    }

    // Guards against re-creating the service (and asking again) for the same
    // address, and against ignoring a new one.
    void followsTheServerAddress()
    {
        TinyHttpResponder first;
        TinyHttpResponder second;
        first.answer(404, "{}");
        second.answer(200, release(QStringLiteral("0.1.20")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);

        // An address of nothing but blanks counts as no address, so no service is made.
        rig.provider->attachAccount(QStringLiteral("   "));
        QVERIFY(!rig.provider->serviceAddress());
        // Surrounding blanks and line breaks are trimmed before the address is stored, which also
        // lets the plain form below be recognised as the same one.
        QVERIFY(rig.attachAndSettle(QStringLiteral(" ") + first.baseUrl() + QStringLiteral("\n")));
        QCOMPARE(rig.provider->serviceAddress(), std::optional<QString>(first.baseUrl()));
        QCOMPARE(first.requests().size(), 1);

        rig.now = rig.now.addSecs(7 * 3600); // a check would be due
        // Although a check is due, attaching the address already in use starts none. The check
        // time is therefore still seven hours old when the second address arrives, which is then
        // asked at once.
        rig.provider->attachAccount(first.baseUrl());
        QVERIFY(!rig.provider->checking());
        QCOMPARE(first.requests().size(), 1);

        QVERIFY(rig.attachAndSettle(second.baseUrl()));
        QCOMPARE(rig.provider->serviceAddress(), std::optional<QString>(second.baseUrl()));
        QCOMPARE(second.requests().size(), 1);
        QCOMPARE(rig.provider->info()->version, QStringLiteral("0.1.20"));

        // A new address while no check is due only replaces the service.
        rig.provider->attachAccount(first.baseUrl());
        QVERIFY(!rig.provider->checking());
        QCOMPARE(rig.provider->serviceAddress(), std::optional<QString>(first.baseUrl()));
        QCOMPARE(first.requests().size(), 1);
    }

    // Guards against "Check for updates" during an automatic check sending a
    // second request, or reporting before the running one has answered.
    void runningCheckIsJoined_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UpdateCheckState>("expectState");
        QTest::addRow("answer") << release(QStringLiteral("0.1.15")) << UpdateCheckState::Available;
        QTest::addRow("failure") << QByteArray("not json") << UpdateCheckState::Error;
    }
    void runningCheckIsJoined()
    {
        QFETCH(QByteArray, body);
        QFETCH(UpdateCheckState, expectState);
        TinyHttpResponder server;
        // The 300 ms delay keeps the automatic check running while checkNow() is called.
        server.answer(200, body, 300);
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        rig.provider->attachAccount(server.baseUrl());
        QVERIFY(rig.provider->checking());
        // Waits for the check already under way and takes over its outcome. In the failure row
        // that means Error, from a request the user did not start.
        rig.checkNow();
        QCOMPARE(rig.provider->state(), expectState);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!rig.provider->checking());
    }

    // Guards against a replaced service being destroyed under its own
    // running request (the old request must finish normally).
    void addressChangeDuringACheck()
    {
        TinyHttpResponder slow;
        TinyHttpResponder other;
        slow.answer(200, release(QStringLiteral("0.1.15")), 300);
        other.answer(200, release(QStringLiteral("0.1.16")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        rig.provider->attachAccount(slow.baseUrl());
        QVERIFY(rig.provider->checking());
        // Attached while the first service still waits for its answer. The address changes at
        // once, but the running check goes on with the old service.
        rig.provider->attachAccount(other.baseUrl());
        QTRY_VERIFY(!rig.provider->checking());
        // 0.1.15 is the old server's answer: it is accepted, and it counts as the check, so the
        // new address is not asked in turn.
        QCOMPARE(rig.provider->info()->version, QStringLiteral("0.1.15"));
        QCOMPARE(rig.provider->serviceAddress(), std::optional<QString>(other.baseUrl()));
        QCOMPARE(other.requests().size(), 0);
    }

    // Guards against a check touching its holder after the holder is gone.
    void holderDestroyedDuringACheck()
    {
        TinyHttpResponder server;
        server.answer(200, release(QStringLiteral("0.1.15")), 200);
        // Outside the inner block, so that it outlives the holder and shows whether the check
        // still wrote to it.
        MemoryPreferencesStore prefs;
        {
            Rig rig(prefs);
            rig.provider->attachAccount(server.baseUrl());
            QVERIFY(rig.provider->checking());
        }
        // The answer is due after 200 ms; waiting 400 lets it arrive when the provider no longer
        // exists.
        QTest::qWait(400);
        QCOMPARE(server.requests().size(), 1);
        // The request did reach the server, but with the holder gone its result is dropped and no
        // check time is stored.
        QVERIFY(!prefs.contains(UpdateProvider::LastCheckKey));
    }

    // Guards against opening a page without a known update, or anything but
    // an http(s) page.
    void openDownloadPage()
    {
        TinyHttpResponder server;
        server.answer(200, release(QStringLiteral("0.1.15")));
        MemoryPreferencesStore prefs;
        Rig rig(prefs);
        QVERIFY(!rig.provider->openDownloadPage(QStringLiteral("https://halvex.example"), QStringLiteral("ru")));
        QVERIFY(rig.opened.isEmpty());

        QVERIFY(rig.attachAndSettle(server.baseUrl()));
        QVERIFY(rig.provider->openDownloadPage(QStringLiteral("https://halvex.example"), QStringLiteral("ru")));
        // The release carried no url, so the page is made from the site address and the language:
        // site, then /ru, then /download.
        QCOMPARE(rig.opened, QList<QUrl>{QUrl(QStringLiteral("https://halvex.example/ru/download"))});

        server.answer(200, release(QStringLiteral("0.1.16"), QStringLiteral("javascript:alert(1)")));
        // Asked for directly, because the clock has not moved and an automatic check would not be
        // due.
        rig.checkNow();
        QCOMPARE(rig.provider->info()->version, QStringLiteral("0.1.16"));
        // A url with another scheme is refused outright; the site's own download page is not
        // opened in its place, as the unchanged count shows.
        QVERIFY(!rig.provider->openDownloadPage(QStringLiteral("https://halvex.example"), QStringLiteral("ru")));
        QCOMPARE(rig.opened.size(), 1);
    }
};

// Runs the tests on a QCoreApplication: the sockets and timers get their event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestUpdateHttp)
#include "tst_update_http.moc"
