// SPDX-License-Identifier: MIT
// Pure tunnel records: configurations, config links, statistics formatting,
// split rules and the system-event heartbeat.
#include "services/storage/MemoryPreferencesStore.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConfigLink.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestTunnelConfig : public QObject {
    Q_OBJECT

private slots:
    void toJsonKeyOrder()
    {
        TunnelConfig c;
        c.server = QStringLiteral("a:1");
        QString json = c.toJson();
        const QStringList keys{"server",
                               "transport",
                               "sni",
                               "fingerprint",
                               "user_id",
                               "psk",
                               "listen",
                               "rotation_threshold_kb",
                               "traffic_profile",
                               "dns_upstream",
                               "disable_ipv6",
                               "system_kill_switch",
                               "dns_listen",
                               "split_tunnel_mode",
                               "split_tunnel_cidrs",
                               "split_tunnel_domains",
                               "kill_switch",
                               "skew_check_url"};
        qsizetype last = -1;
        for (const QString &key : keys) {
            const qsizetype at = json.indexOf('"' + key + '"');
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        QVERIFY(!json.contains("tls_fingerprint_override"));
        c.tlsFingerprintOverride = QStringLiteral("safari_16");
        json = c.toJson();
        QVERIFY(json.indexOf("\"kill_switch\"") < json.indexOf("\"tls_fingerprint_override\""));
        QVERIFY(json.indexOf("\"tls_fingerprint_override\"") < json.indexOf("\"skew_check_url\""));
    }

    // The clock-skew address is always the built-in one, never a configured one.
    void skewCheckUrlIsBuiltInDefault()
    {
        const QJsonObject map = TunnelConfig{}.toMap();
        QCOMPARE(map.value("skew_check_url").toString(), TunnelConfig::defaultApiBaseUrl());
        QCOMPARE(map.value("rotation_threshold_kb").toInteger(), 12);
    }

    void roundTripAndDefaults()
    {
        TunnelConfig c;
        c.server = QStringLiteral("n.example:8443");
        c.psk = QStringLiteral("p");
        c.splitTunnelDomains = {"x.example"};
        QCOMPARE(TunnelConfig::fromMap(c.toMap()), c);
        const TunnelConfig empty = TunnelConfig::fromMap({});
        QCOMPARE(empty.server, QString());
        QCOMPARE(empty, TunnelConfig{});
        QCOMPARE(TunnelConfig::fromMap(QJsonObject{{"sni", QJsonValue::Null}}).sni, TunnelConfig::defaultSni());
    }

    void fromMapWrongKind_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addRow("number for text") << R"({"server":5})";
        QTest::addRow("fractional threshold") << R"({"rotation_threshold_kb":1.5})";
        QTest::addRow("text for bool") << R"({"kill_switch":"yes"})";
        QTest::addRow("list of numbers") << R"({"split_tunnel_cidrs":[1]})";
        QTest::addRow("text for list") << R"({"split_tunnel_domains":"a"})";
    }

    void fromMapWrongKind()
    {
        QFETCH(QString, json);
        const QJsonObject map = QJsonDocument::fromJson(json.toUtf8()).object();
        QVERIFY_THROWS_EXCEPTION(TunnelConfigError, TunnelConfig::fromMap(map));
    }

    void copyWithReplacesOnlyItsFields()
    {
        TunnelConfig c;
        c.server = QStringLiteral("s:1");
        c.splitTunnelDomains = {"keep.example"};
        const TunnelConfig a = c.copyWith(false, "9.9.9.9:53", true, true, "ios_14");
        QCOMPARE(a.server, c.server);
        QCOMPARE(a.disableIpv6, false);
        QCOMPARE(a.killSwitch, true);
        QCOMPARE(a.splitTunnelDomains, QStringList{"keep.example"});
        const TunnelConfig b = c.copyWith(true, "1.1.1.1:53", false, false, "", QStringLiteral("exclude"),
                                          QStringList{"10.0.0.0/8"}, QStringList{});
        QCOMPARE(b.splitTunnelCidrs, QStringList{"10.0.0.0/8"});
        QVERIFY(b.splitTunnelDomains.isEmpty());
    }

    void configLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("psk");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("sni");
        QTest::addRow("no port") << "halvex://u1:k1@Node.Example" << true << "node.example:443"
                                 << "u1"
                                 << "k1"
                                 << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("port 8443") << "halvex://u1:k1@node.example:8443" << true << "node.example:8443"
                                   << "u1"
                                   << "k1"
                                   << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("port 0") << "halvex://u:k@h.example:0" << true << "h.example:443"
                                << "u"
                                << "k"
                                << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("no colon in user info") << "halvex://onlyuser@h.example" << true << "h.example:443"
                                               << "onlyuser"
                                               << ""
                                               << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("two colons") << "halvex://a:b:c@h.example" << true << "h.example:443"
                                    << "a"
                                    << "c"
                                    << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("user info not decoded") << "halvex://u%41:k%2B@h.example" << true << "h.example:443"
                                               << "u%41"
                                               << "k%2B"
                                               << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("query decoded") << "halvex://u:k@h.example?tr=obfs&sni=front%2Eexample" << true
                                       << "h.example:443"
                                       << "u"
                                       << "k"
                                       << "obfs"
                                       << "front.example";
        QTest::addRow("empty parameter") << "halvex://u:k@h.example?sni=&tr=obfs" << true << "h.example:443"
                                         << "u"
                                         << "k"
                                         << "obfs"
                                         << "";
        QTest::addRow("scheme case") << "HALVEX://u:k@h.example" << true << "h.example:443"
                                     << "u"
                                     << "k"
                                     << "tls" << TunnelConfig::defaultSni();
        // The brackets stay, or the core could not tell the port from the address.
        QTest::addRow("IPv6 host") << "halvex://u:k@[2001:DB8::1]:8443" << true << "[2001:db8::1]:8443"
                                   << "u"
                                   << "k"
                                   << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("IPv6 host without port") << "halvex://u:k@[::1]" << true << "[::1]:443"
                                                << "u"
                                                << "k"
                                                << "tls" << TunnelConfig::defaultSni();
        QTest::addRow("other scheme") << "https://u:k@h.example" << false << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "";
        QTest::addRow("sign-in link") << "halvex-login://?n=abc" << false << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "";
        QTest::addRow("no host") << "halvex://u:k@" << false << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }

    void configLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, valid);
        const ConfigLink::Result result = ConfigLink::parse(link);
        QCOMPARE(std::holds_alternative<TunnelConfig>(result), valid);
        if (!valid)
            return;
        const TunnelConfig c = std::get<TunnelConfig>(result);
        QTEST(c.server, "server");
        QTEST(c.userId, "userId");
        QTEST(c.psk, "psk");
        QTEST(c.transport, "transport");
        QTEST(c.sni, "sni");
        QCOMPARE(c.listen, QStringLiteral("127.0.0.1:10800"));
        QCOMPARE(c.fingerprint, QStringLiteral("chrome"));
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << 0LL << "0 B";
        QTest::addRow("1023") << 1023LL << "1023 B";
        QTest::addRow("1024") << 1024LL << "1.0 KB";
        QTest::addRow("1536") << 1536LL << "1.5 KB";
        QTest::addRow("just under 1 MB") << 1048575LL << "1024.0 KB";
        QTest::addRow("5 MB") << 5LL * 1048576 << "5.0 MB";
        QTest::addRow("1 GB") << 1073741824LL << "1.00 GB";
        QTest::addRow("1.5 GB") << 1610612736LL << "1.50 GB";
    }

    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(TunnelStats::formatBytes(bytes), text);
    }

    void heartbeatGap_data()
    {
        QTest::addColumn<int>("pauseSeconds");
        QTest::addColumn<int>("wakes");
        QTest::addRow("31 s") << 31 << 1;
        QTest::addRow("30 s") << 30 << 0;
        QTest::addRow("10 s") << 10 << 0;
    }

    void heartbeatGap()
    {
        QFETCH(int, pauseSeconds);
        QFETCH(int, wakes);
        QDateTime now(QDate(2026, 1, 1), QTime(0, 0));
        SystemEventService service([&] { return now; }, {1h, 30s});
        QSignalSpy spy(&service, &SystemEventService::occurred);
        now = now.addSecs(pauseSeconds);
        service.tick();
        QCOMPARE(spy.count(), wakes);
    }

    void hostWakeResetsHeartbeat()
    {
        QDateTime now(QDate(2026, 1, 1), QTime(0, 0));
        SystemEventService service([&] { return now; }, {1h, 30s});
        QSignalSpy spy(&service, &SystemEventService::occurred);
        now = now.addSecs(120); // slept; the host reports it first
        service.handleHostMethod("wake");
        now = now.addSecs(10);
        service.tick();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<SystemEvent>(), SystemEvent::Wake);
    }

    void hostMethods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("event"); // -1: none
        QTest::addRow("wake") << "wake" << int(SystemEvent::Wake);
        QTest::addRow("didBecomeActive") << "didBecomeActive" << int(SystemEvent::Foreground);
        QTest::addRow("willSleep") << "willSleep" << int(SystemEvent::WillSleep);
        QTest::addRow("unknown") << "reboot" << -1;
    }

    void hostMethods()
    {
        QFETCH(QString, method);
        QFETCH(int, event);
        SystemEventService service(&QDateTime::currentDateTime, {1h, 30s});
        QSignalSpy spy(&service, &SystemEventService::occurred);
        service.handleHostMethod(method);
        QCOMPARE(spy.count(), event < 0 ? 0 : 1);
        if (event >= 0)
            QCOMPARE(int(spy.first().first().value<SystemEvent>()), event);
    }

    void splitRulesDomains()
    {
        MemoryPreferencesStore prefs;
        SplitTunnelProvider split(prefs);
        split.loadRules();
        QCOMPARE(split.rules().mode, QStringLiteral("exclude"));
        QSignalSpy spy(&split, &SplitTunnelProvider::changed);
        split.addExcludedDomain(" a.example");
        split.addExcludedDomain("a.example");
        split.addExcludedDomain("a.example");
        split.addExcludedDomain("");
        QCOMPARE(split.excludedDomains(), (QStringList{" a.example", "a.example"}));
        QCOMPARE(spy.count(), 2);
        split.removeExcludedDomain("missing.example");
        QCOMPARE(spy.count(), 3); // still notifies and stores
        QCOMPARE(prefs.stringList("split_excluded_domains"), std::optional<QStringList>({" a.example", "a.example"}));
        SplitTunnelProvider reloaded(prefs);
        prefs.setStringList("split_apps", {"x", "x", "y"});
        reloaded.loadRules();
        QCOMPARE(reloaded.rules().apps.size(), 2);
        QCOMPARE(reloaded.excludedDomains().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestTunnelConfig)
#include "tst_tunnel_config.moc"
