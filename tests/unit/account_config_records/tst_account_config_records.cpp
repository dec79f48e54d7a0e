// SPDX-License-Identifier: MIT
// The account configuration's records and pure rules: catalogue typing,
// the location selection's two spellings, the binder's node conversion and
// change tag, the error report body, and the ping pass (concurrency,
// time-outs, guard, stop) over a scripted connection tester.
#include "services/account/AccountConfigBinder.h"
#include "services/account/ClientErrorReporter.h"
#include "services/account/LocationCountry.h"
#include "services/account/LocationPinger.h"
#include "services/account/LocationSelection.h"
#include "services/account/ResponseTypeException.h"
#include "services/host/UserAgent.h"
#include "util/QtOneShotTimer.h"
#include "support/AwaitTask.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Text that does not parse gives an empty object and no error, so a typing slip in a literal would
// behave like "{}".
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A server of the catalogue with only what the ping pass reads.
LocationServer server(const QString &id, const QString &host)
{
    LocationServer s;
    s.id = id;
    s.host = host;
    return s;
}

QList<LocationCountry> catalogueOf(int servers)
{
    LocationCountry country;
    country.code = QStringLiteral("DE");
    LocationCity city;
    city.name = QStringLiteral("Berlin");
    for (int i = 0; i < servers; ++i)
        city.servers.append(server(QStringLiteral("s%1").arg(i), QStringLiteral("127.0.0.1:%1").arg(2000 + i)));
    country.cities.append(city);
    return {country};
}

// A connection tester that answers after a delay per host (or never), and
// records how many tests run at once.
class ScriptedTester {
public:
    QHash<QString, int> latencyByHost; // absent: 10 ms
    QSet<QString> hanging;
    QSet<QString> failing;
    int running = 0;
    // The highest value running has reached; it never goes down, so it can be read after the pass
    // is over.
    int mostRunning = 0;
    // Hosts in the order their tests began, noted before the wait, so a test that has not finished
    // yet is included.
    QStringList tested;

    LocationPinger::ConnectionTester tester()
    {
        // The returned function holds a pointer to this object, so the tester must outlive all
        // tests it has started. The test functions declare it before the pinger for that reason.
        return [this](QString host) { return test(host); };
    }

private:
    // The host is taken by value because a coroutine keeps its own copy of such a parameter across
    // the wait; a reference could dangle once the caller has moved on.
    QCoro::Task<ConnectionTestResult> test(QString host)
    {
        tested << host;
        ++running;
        // Taken before the wait, while the tests that started alongside are still counted in
        // running. Taken after it, the peak could be missed.
        mostRunning = std::max(mostRunning, running);
        QTimer timer;
        timer.setSingleShot(true);
        // 5 ms is enough for parallel tests to overlap. 400 ms is well beyond the 100 ms limit set
        // by the time-out test, yet short enough to wait for at its end.
        timer.start(hanging.contains(host) ? 400ms : 5ms);
        co_await timer;
        --running;
        // A failed test carries -1 and an error text; a successful one has a latency and no error.
        if (failing.contains(host))
            co_return ConnectionTestResult{-1, QStringLiteral("refused")};
        co_return ConnectionTestResult{latencyByHost.value(host, 10), std::nullopt};
    }
};

LocationPinger::CatalogueSource fixedCatalogue(QList<LocationCountry> catalogue)
{
    // The lambda keeps its own copy of the list. A QCoro task starts running at the call, so the
    // copy is read right then, while the lambda is certain to exist.
    return [catalogue]() -> QCoro::Task<QList<LocationCountry>> { co_return catalogue; };
}

} // namespace

// Most tests feed literal JSON to a static conversion and compare the outcome, with wrong types
// expected to throw and missing values expected to be tolerated. The timer and ping tests run on
// the event loop with real, short delays. The ping tests join a LocationPinger to a catalogue
// source and a ScriptedTester, then read the pinger's results next to what the tester recorded.
class TestAccountConfigRecords : public QObject {
    Q_OBJECT

private slots:
    // The report body tests depend on this: "windows" becomes the platform and part of the client
    // version, and "+test" must not show up there, as "halvex-windows/0.1.14" is expected.
    void initTestCase() { UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows")); }

    // ---- Catalogue ----

    void catalogueParses()
    {
        const QList<LocationCountry> countries = LocationCountry::listFromJson(object(R"({"countries":[
            {"code":"de","node_count":12.9,"best_score":80,"region":"eu","traffic_log_status":"mixed",
             "traffic_log_max_retention_days":7,"cities":[
                {"name":"Berlin","node_count":2,"best_score":80.5,"servers":[
                    {"id":"de-1","host":"1.2.3.4:443","hostname":"de1.example","score":71.8,
                     "jurisdiction":"DE","traffic_log_enabled":true,"traffic_log_retention_days":7},
                    {"id":"de-2","host":null,"score":null}]}]}]})"));
        QCOMPARE(countries.size(), 1);
        const LocationCountry &de = countries.first();
        QCOMPARE(de.code, QStringLiteral("de"));
        QCOMPARE(de.nodeCount, 12); // truncated, not rounded
        QCOMPARE(de.bestScore, 80);
        QCOMPARE(de.cities.size(), 1);
        QCOMPARE(de.cities.first().servers.size(), 2);
        const LocationServer &first = de.cities.first().servers.first();
        QCOMPARE(first.id, QStringLiteral("de-1"));
        QCOMPARE(first.host, QStringLiteral("1.2.3.4:443"));
        QCOMPARE(first.hostname, QStringLiteral("de1.example"));
        // Scores are cut like the node count: 71.8 becomes 71, where rounding would give 72.
        QCOMPARE(first.score, 71);
        QCOMPARE(first.jurisdiction, QStringLiteral("DE"));
        QVERIFY(first.trafficLogEnabled);
        const LocationServer &second = de.cities.first().servers.last();
        // An explicit null counts as absent, so the host is empty and the score is 0 instead of
        // the catalogue being refused.
        QCOMPARE(second.host, QString());
        QCOMPARE(second.score, 0);
    }

    // A missing, null or empty list all mean that there are no locations. An object in its place
    // is an error, as the first row of catalogueWrongType_data() shows.
    void catalogueEmpty_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("no countries") << QByteArray("{}");
        QTest::addRow("countries null") << QByteArray(R"({"countries":null})");
        QTest::addRow("countries empty") << QByteArray(R"({"countries":[]})");
    }
    void catalogueEmpty()
    {
        QFETCH(QByteArray, json);
        QVERIFY(LocationCountry::listFromJson(QJsonDocument::fromJson(json).object()).isEmpty());
    }

    // One value of the wrong type anywhere fails the whole catalogue, used
    // key or not.
    void catalogueWrongType_data()
    {
        // The rows go down through country, city and server, so a check left out at one level is
        // noticed even if the same key is checked at another.
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("countries not a list") << QByteArray(R"({"countries":{}})");
        QTest::addRow("country not an object") << QByteArray(R"({"countries":["de"]})");
        QTest::addRow("code a number") << QByteArray(R"({"countries":[{"code":49}]})");
        // Digits inside a string are not converted: "12" is refused although it reads as a number.
        QTest::addRow("node_count a string") << QByteArray(R"({"countries":[{"node_count":"12"}]})");
        QTest::addRow("region a number") << QByteArray(R"({"countries":[{"region":1}]})");
        QTest::addRow("country retention a string")
            << QByteArray(R"({"countries":[{"traffic_log_max_retention_days":"7"}]})");
        QTest::addRow("cities not a list") << QByteArray(R"({"countries":[{"cities":"Berlin"}]})");
        QTest::addRow("city best_score a string") << QByteArray(R"({"countries":[{"cities":[{"best_score":"80"}]}]})");
        QTest::addRow("city log status a bool")
            << QByteArray(R"({"countries":[{"cities":[{"traffic_log_status":true}]}]})");
        QTest::addRow("server score a string")
            << QByteArray(R"({"countries":[{"cities":[{"servers":[{"score":"70"}]}]}]})");
        QTest::addRow("server host a number")
            << QByteArray(R"({"countries":[{"cities":[{"servers":[{"host":443}]}]}]})");
        QTest::addRow("server log flag a string")
            << QByteArray(R"({"countries":[{"cities":[{"servers":[{"traffic_log_enabled":"yes"}]}]}]})");
        QTest::addRow("server retention a string")
            << QByteArray(R"({"countries":[{"cities":[{"servers":[{"traffic_log_retention_days":"7"}]}]}]})");
    }
    void catalogueWrongType()
    {
        QFETCH(QByteArray, json);
        // The exception type matters as well: a different one, or a quietly empty list, fails the
        // row.
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 LocationCountry::listFromJson(QJsonDocument::fromJson(json).object()));
    }

    // ---- Selection ----

    void selectionSpellings()
    {
        LocationSelection selection;
        selection.country = QStringLiteral("de");
        selection.city = QStringLiteral("Berlin");
        selection.server = QStringLiteral("de-1");
        selection.entryCountry = QStringLiteral("nl");
        // Set but empty, which is not the same as unset. The JSON text keeps it as "entry_city":""
        // and the query leaves it out.
        selection.entryCity = QStringLiteral("");
        selection.entryServer = QStringLiteral("nl-1");
        // Compared as bytes, so the order of the keys counts. It runs from country to server and
        // then the entry fields, which is not the alphabetical order a QJsonObject would be
        // written in.
        QCOMPARE(selection.toJsonText(),
                 QByteArray(R"({"country":"de","city":"Berlin","server":"de-1","entry_country":"nl",)"
                            R"("entry_city":"","entry_server":"nl-1"})"));
        // The query spells the server fields with "_id" and skips empty values.
        const QList<std::pair<QString, QString>> expected{{"country", "de"},
                                                          {"city", "Berlin"},
                                                          {"server_id", "de-1"},
                                                          {"entry_country", "nl"},
                                                          {"entry_server_id", "nl-1"}};
        // Six fields are set but five pairs are expected, as the empty entry city is dropped. The
        // order is part of the comparison too.
        QCOMPARE(selection.queryParameters(), expected);
        QCOMPARE(LocationSelection::fromJson(selection.toJson()), selection);
    }

    void selectionShapes()
    {
        QVERIFY(LocationSelection{}.isEmpty());
        QVERIFY(LocationSelection{}.queryParameters().isEmpty());
        LocationSelection countryOnly;
        countryOnly.country = QStringLiteral("fr");
        // Unset fields are left out of the text and not written as null.
        QCOMPARE(countryOnly.toJsonText(), QByteArray(R"({"country":"fr"})"));
        QCOMPARE(countryOnly.queryParameters().size(), 1);
    }

    void selectionFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("country");
        // A null city has to read as unset, which the check of selection.city at the end of the
        // test confirms.
        QTest::addRow("nulls") << QByteArray(R"({"country":"de","city":null})") << true << "de";
        QTest::addRow("empty") << QByteArray("{}") << true << "";
        QTest::addRow("number") << QByteArray(R"({"country":49})") << false << "";
        QTest::addRow("server a list") << QByteArray(R"({"server":[]})") << false << "";
    }
    void selectionFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, country);
        const QJsonObject value = QJsonDocument::fromJson(json).object();
        // For invalid rows the exception is the whole expectation; the return keeps the
        // comparisons below for input that gives a selection.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(ResponseTypeException, LocationSelection::fromJson(value));
            return;
        }
        const LocationSelection selection = LocationSelection::fromJson(value);
        // An unset country is compared as an empty string, which lets the "empty" row use "" as
        // its expected value.
        QCOMPARE(selection.country.value_or(QString()), country);
        QVERIFY(!selection.city);
    }

    // ---- Binder: conversion and change tag ----

    void toTunnelConfigsFields()
    {
        // The nodes are in descending order on purpose: the configurations must keep the order
        // received, b before a, unlike the change tag, which sorts.
        const QList<TunnelConfig> configs = AccountConfigBinder::toTunnelConfigs(object(R"({
            "tunnel":{"user_id":"u-1","psk":"k-1"},
            "nodes":[{"host":"b.example:443","hostname":"front.example"},{"host":"a.example:443"}]})"));
        QCOMPARE(configs.size(), 2);
        QCOMPARE(configs.at(0).server, QStringLiteral("b.example:443"));
        QCOMPARE(configs.at(0).sni, QStringLiteral("front.example"));
        QCOMPARE(configs.at(1).server, QStringLiteral("a.example:443"));
        // A node without a host name gets the default name instead of an empty one.
        QCOMPARE(configs.at(1).sni, TunnelConfig::defaultSni());
        // These values do not differ between nodes: the user id and key come from the shared
        // "tunnel" object, and the rest is absent from the JSON and filled in by the conversion.
        for (const TunnelConfig &c : configs) {
            QCOMPARE(c.transport, QStringLiteral("tls"));
            QCOMPARE(c.fingerprint, QStringLiteral("chrome"));
            QCOMPARE(c.userId, QStringLiteral("u-1"));
            QCOMPARE(c.psk, QStringLiteral("k-1"));
            QCOMPARE(c.listen, QStringLiteral("127.0.0.1:10800"));
            QCOMPARE(c.dnsUpstream, QStringLiteral("1.1.1.1:53"));
            QVERIFY(c.disableIpv6);
            QVERIFY(!c.killSwitch);
        }
    }

    void toTunnelConfigsAddresses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("servers");
        // The credentials common to most rows, ending in a comma so that another key can follow
        // directly. That is why the "no nodes" row has to add an "issued_at".
        const QByteArray tunnel = R"("tunnel":{"user_id":"u","psk":"k"},)";
        QTest::addRow("listen_addr only")
            << QByteArray("{" + tunnel + R"("nodes":[{"listen_addr":"c:1"}]})") << QStringList{"c:1"};
        // The address is looked for in host, then address, then listen_addr. Here both later keys
        // are present, and b:1 from address wins over c:1.
        QTest::addRow("address when no host")
            << QByteArray("{" + tunnel + R"("nodes":[{"address":"b:1","listen_addr":"c:1"}]})") << QStringList{"b:1"};
        // A host that is present but empty ends the search, so b:1 is not used and the node is
        // dropped. The following node must still be converted.
        QTest::addRow("empty host skipped, not replaced")
            << QByteArray("{" + tunnel + R"("nodes":[{"host":"","address":"b:1"},{"host":"a:1"}]})")
            << QStringList{"a:1"};
        QTest::addRow("node without address skipped")
            << QByteArray("{" + tunnel + R"("nodes":[{"hostname":"x"},{"host":"a:1"}]})") << QStringList{"a:1"};
        QTest::addRow("no nodes") << QByteArray("{" + tunnel + R"("issued_at":1})") << QStringList{};
        // Without complete credentials no configuration is made at all, even though the node has a
        // usable address. Missing values give an empty list here and no exception.
        QTest::addRow("no tunnel") << QByteArray(R"({"nodes":[{"host":"a:1"}]})") << QStringList{};
        QTest::addRow("no psk") << QByteArray(R"({"tunnel":{"user_id":"u"},"nodes":[{"host":"a:1"}]})")
                                << QStringList{};
    }
    void toTunnelConfigsAddresses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, servers);
        QStringList got;
        for (const TunnelConfig &c : AccountConfigBinder::toTunnelConfigs(QJsonDocument::fromJson(json).object()))
            got << c.server;
        QCOMPARE(got, servers);
    }

    // The counterpart of the missing values above: a key that is there with the wrong type throws,
    // so a malformed answer cannot pass for an account without nodes.
    void toTunnelConfigsWrongType_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("tunnel a list") << QByteArray(R"({"tunnel":[],"nodes":[]})");
        QTest::addRow("nodes an object") << QByteArray(R"({"tunnel":{"user_id":"u","psk":"k"},"nodes":{}})");
        QTest::addRow("node a string") << QByteArray(R"({"tunnel":{"user_id":"u","psk":"k"},"nodes":["a:1"]})");
        QTest::addRow("host a number") << QByteArray(R"({"tunnel":{"user_id":"u","psk":"k"},"nodes":[{"host":1}]})");
    }
    void toTunnelConfigsWrongType()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ResponseTypeException,
                                 AccountConfigBinder::toTunnelConfigs(QJsonDocument::fromJson(json).object()));
    }

    void changeTag_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("tag");
        // The tag is the issue time, the expiry time and the sorted addresses, joined by "|" and,
        // among addresses, by commas. A listen_addr is not used for the tag, so that node adds an
        // empty entry, which sorts first: "", a:1, b:1 gives ",a:1,b:1".
        QTest::addRow("sorted addresses")
            << QByteArray(R"({"issued_at":"2026-01-01T00:00:00Z","expires_at":"2026-01-08T00:00:00Z",)"
                          R"("nodes":[{"host":"b:1"},{"address":"a:1"},{"listen_addr":"c:1"}]})")
            << "2026-01-01T00:00:00Z|2026-01-08T00:00:00Z|,a:1,b:1";
        // A missing time is written as "null", the same as an explicit null in the next row, while
        // an empty list of nodes leaves nothing after the last "|".
        QTest::addRow("absent values") << QByteArray("{}") << "null|null|";
        QTest::addRow("numbers") << QByteArray(R"({"issued_at":1700000000,"expires_at":null,"nodes":[]})")
                                 << "1700000000|null|";
        // Beyond 64 bits a whole number is written as a double, not cast.
        QTest::addRow("numbers beyond 64 bits") << QByteArray(R"({"issued_at":1e300,"expires_at":-9.3e18,"nodes":[]})")
                                                << "1.0000000000000001e+300|-9.3e+18|";
    }
    void changeTag()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, tag);
        // Of the large values, -9.3e18 lies just below the smallest 64-bit integer, about
        // -9.22e18, and so tests the edge, while 1e300 is far outside it and comes out with 17
        // significant digits.
        QCOMPARE(AccountConfigBinder::changeTagFor(QJsonDocument::fromJson(json).object()), tag);
    }

    void changeTagIgnoresNodeOrder()
    {
        const QJsonObject first = object(R"({"issued_at":"t1","nodes":[{"host":"a:1"},{"host":"b:1"}]})");
        const QJsonObject reordered = object(R"({"issued_at":"t1","nodes":[{"host":"b:1"},{"host":"a:1"}]})");
        // Same nodes in the same order as the first, with just the issue time changed, so a
        // difference in the tags can come from nothing else.
        const QJsonObject reissued = object(R"({"issued_at":"t2","nodes":[{"host":"a:1"},{"host":"b:1"}]})");
        QCOMPARE(AccountConfigBinder::changeTagFor(first), AccountConfigBinder::changeTagFor(reordered));
        QVERIFY(AccountConfigBinder::changeTagFor(first) != AccountConfigBinder::changeTagFor(reissued));
    }

    // ---- Error report body ----

    void reportBody_data()
    {
        QTest::addColumn<std::optional<QString>>("server");
        QTest::addColumn<std::optional<QString>>("sni");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("with configuration")
            << std::optional<QString>("1.2.3.4:443") << std::optional<QString>("front.example")
            << QByteArray(R"({"message":"boom","server_addr":"1.2.3.4:443","sni":"front.example",)"
                          R"("client_version":"halvex-windows/0.1.14","platform":"windows"})");
        QTest::addRow("without configuration")
            << std::optional<QString>() << std::optional<QString>()
            << QByteArray(R"({"message":"boom","client_version":"halvex-windows/0.1.14","platform":"windows"})");
        // An optional that holds an empty string has to give the same body as one that holds
        // nothing.
        QTest::addRow("empty values left out")
            << std::optional<QString>("") << std::optional<QString>("")
            << QByteArray(R"({"message":"boom","client_version":"halvex-windows/0.1.14","platform":"windows"})");
    }
    void reportBody()
    {
        QFETCH(std::optional<QString>, server);
        QFETCH(std::optional<QString>, sni);
        QFETCH(QByteArray, body);
        // A comparison of bytes, so the order of the keys is fixed as well, with the message
        // first.
        QCOMPARE(ClientErrorReporter::body(QStringLiteral("boom"), server, sni), body);
    }

    // ---- Reconnect timer ----

    // Starting again replaces the pending callback; stopping drops it.
    void oneShotTimer()
    {
        QtOneShotTimer timer;
        QStringList fired;
        // Due after 20 ms, before the second one at 30 ms. If starting again did not cancel it,
        // "first" would be in the list ahead of "second" and the comparison would never match.
        timer.start(20ms, [&fired] { fired << QStringLiteral("first"); });
        timer.start(30ms, [&fired] { fired << QStringLiteral("second"); });
        QVERIFY(timer.isActive());
        QTRY_COMPARE(fired, QStringList{"second"});
        QVERIFY(!timer.isActive());

        timer.start(20ms, [&fired] { fired << QStringLiteral("third"); });
        timer.stop();
        QVERIFY(!timer.isActive());
        // Three times the delay of the stopped callback, long enough for it to have run if stop()
        // had not dropped it.
        QTest::qWait(60);
        QCOMPARE(fired, QStringList{"second"});

        // A callback may start the timer again.
        int runs = 0;
        std::function<void()> again = [&] {
            // The first two runs start the timer again from inside the callback and the third does
            // not, so runs settles at 3. The function captures itself by reference and therefore
            // must stay in scope until the last run, which the wait below ensures.
            if (++runs < 3)
                timer.start(5ms, again);
        };
        timer.start(5ms, again);
        QTRY_COMPARE(runs, 3);
    }

    // ---- Ping pass ----

    // Guards against unbounded parallel tests: six at most over 20 servers,
    // every server measured once, servers without a host never tested.
    void pingPassConcurrency()
    {
        ScriptedTester tester;
        QList<LocationCountry> catalogue = catalogueOf(20);
        // A 21st server with no host; it must leave no trace in the tests, the results or the
        // signals.
        catalogue.first().cities.first().servers.append(server(QStringLiteral("nohost"), QString()));
        LocationPinger pinger(fixedCatalogue(catalogue), tester.tester());
        QSignalSpy changed(&pinger, &LocationPinger::changed);
        AwaitTask::run(pinger.refreshPings());
        QCOMPARE(tester.tested.size(), 20);
        // Exactly six: more would break the limit, and fewer would mean that the pass does not use
        // the parallel tests it is allowed.
        QCOMPARE(tester.mostRunning, 6);
        QCOMPARE(pinger.pings().size(), 20);
        QVERIFY(!pinger.pings().contains(QStringLiteral("nohost")));
        QCOMPARE(pinger.pings().value(QStringLiteral("s7")), 10);
        QVERIFY(!pinger.pinging());
        // 1 + 20 + 1 signals; the server without a host is not announced either.
        QCOMPARE(changed.count(), 22); // flag on, one per result, flag off
    }

    // A hanging test gives -1 after the (shortened) limit; a failed one -1 too.
    void pingPassTimeoutsAndFailures()
    {
        ScriptedTester tester;
        tester.hanging << QStringLiteral("127.0.0.1:2001");
        tester.failing << QStringLiteral("127.0.0.1:2002");
        tester.latencyByHost.insert(QStringLiteral("127.0.0.1:2000"), 42);
        LocationPingerTiming timing;
        // Far below the 400 ms of the hanging host and far above the 5 ms of the others, so server
        // s1 alone runs into the limit.
        timing.testLimit = 100ms;
        LocationPinger pinger(fixedCatalogue(catalogueOf(3)), tester.tester(), timing);
        AwaitTask::run(pinger.refreshPings(), 5000);
        QCOMPARE(pinger.pings().value(QStringLiteral("s0")), 42);
        QCOMPARE(pinger.pings().value(QStringLiteral("s1")), -1);
        QCOMPARE(pinger.pings().value(QStringLiteral("s2")), -1);
        // The failed servers hold -1, which a plain minimum would choose. Negative results have to
        // be passed over for 42 to come out.
        QCOMPARE(pinger.bestPing(catalogueOf(3).first()), std::optional<int>(42));
        // The hanging test still uses the tester when the pass is done. Leaving the function
        // before it has finished would destroy the object under it.
        QTRY_COMPARE(tester.running, 0); // the hanging test outlives the pass
    }

    void bestPingNone()
    {
        ScriptedTester tester;
        tester.failing << QStringLiteral("127.0.0.1:2000");
        LocationPinger pinger(fixedCatalogue(catalogueOf(1)), tester.tester());
        QCOMPARE(pinger.bestPing(catalogueOf(1).first()), std::nullopt); // nothing measured yet
        AwaitTask::run(pinger.refreshPings());
        QCOMPARE(pinger.bestPing(catalogueOf(1).first()), std::nullopt); // only a failure
    }

    // A second press during a pass starts nothing.
    void pingPassGuarded()
    {
        ScriptedTester tester;
        LocationPinger pinger(fixedCatalogue(catalogueOf(8)), tester.tester());
        // The task is kept and not awaited yet. It runs up to its first wait at the call, so
        // pinging() is already true on the next line without a turn of the event loop.
        QCoro::Task<void> first = pinger.refreshPings();
        QVERIFY(pinger.pinging());
        AwaitTask::run(pinger.refreshPings(), 1000);
        AwaitTask::run(std::move(first));
        // Eight servers tested once each; a second pass running alongside would bring the number
        // to 16.
        QCOMPARE(tester.tested.size(), 8);
    }

    // The view going away stops the workers after their current test.
    void pingPassStopsWithView()
    {
        ScriptedTester tester;
        // Held by pointer so that it can be destroyed in the middle of a pass, while the tester
        // lives on and keeps counting.
        auto pinger = std::make_unique<LocationPinger>(fixedCatalogue(catalogueOf(20)), tester.tester());
        pinger->refreshPingsFromUi();
        QTRY_COMPARE(tester.tested.size(), 6);
        pinger.reset();
        // The six tests under way belong to the tester and run to their end after the pinger has
        // gone; their workers must then stop without touching it.
        QTRY_COMPARE(tester.running, 0);
        // Ten times the length of one test, so a worker that carried on would have begun another
        // server by now and raised the count above six.
        QTest::qWait(50);
        QCOMPARE(tester.tested.size(), 6);
    }

    void pingPassCatalogueFailure()
    {
        ScriptedTester tester;
        LocationPinger pinger(
            []() -> QCoro::Task<QList<LocationCountry>> {
                throw ResponseTypeException(QStringLiteral("bad"));
                // Never reached, but a co_return is what makes the lambda a coroutine. Without it
                // the exception would leave the call itself instead of being delivered through the
                // task.
                co_return QList<LocationCountry>();
            },
            tester.tester());
        AwaitTask::run(pinger.refreshPings());
        // A failed catalogue must still clear the flag; if it stayed set, the guard seen in
        // pingPassGuarded() would block later passes.
        QVERIFY(!pinger.pinging());
        QVERIFY(tester.tested.isEmpty());
    }
};

// A core application without a GUI is enough here: the timers and coroutines need an event loop
// but no window.
QTEST_GUILESS_MAIN(TestAccountConfigRecords)
#include "tst_account_config_records.moc"
