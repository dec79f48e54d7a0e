// SPDX-License-Identifier: MIT
// The tunnel settings on their own: defaults, the keys they persist under,
// one notification per change, and the DNS adopted from old lists.
#include "services/storage/MemoryPreferencesStore.h"
#include "services/tunnel/TunnelSettings.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using Apply = std::function<void(TunnelSettings &)>;
using Read = std::function<QVariant(const TunnelSettings &)>;
Q_DECLARE_METATYPE(Apply)
Q_DECLARE_METATYPE(Read)

class TestTunnelSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithAnEmptyStore()
    {
        MemoryPreferencesStore prefs;
        TunnelSettings s(prefs);
        QSignalSpy changed(&s, &TunnelSettings::changed);
        s.load();
        QCOMPARE(changed.size(), 1);
        QVERIFY(s.desktopVpnEnabled());
        QVERIFY(!s.killSwitch());
        QVERIFY(s.tlsFingerprintOverride().isEmpty());
        QVERIFY(s.disableIpv6());
        QVERIFY(!s.systemKillSwitch());
        QCOMPARE(s.dnsUpstream(), QStringLiteral("1.1.1.1:53"));
        QVERIFY(!s.autostart());
        QVERIFY(!s.autoConnect());
        QVERIFY(prefs.keys().isEmpty());
    }

    void setterStoresUnderItsKey_data()
    {
        QTest::addColumn<Apply>("apply");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");

        QTest::addRow("desktop vpn") << Apply([](TunnelSettings &s) { s.setDesktopVpnEnabled(false); })
                                     << Read([](const TunnelSettings &s) { return QVariant(s.desktopVpnEnabled()); })
                                     << QStringLiteral("desktop_vpn") << QVariant(false);
        QTest::addRow("kill switch") << Apply([](TunnelSettings &s) { s.setKillSwitch(true); })
                                     << Read([](const TunnelSettings &s) { return QVariant(s.killSwitch()); })
                                     << QStringLiteral("kill_switch") << QVariant(true);
        QTest::addRow("ipv6") << Apply([](TunnelSettings &s) { s.setDisableIpv6(false); })
                              << Read([](const TunnelSettings &s) { return QVariant(s.disableIpv6()); })
                              << QStringLiteral("disable_ipv6") << QVariant(false);
        QTest::addRow("system kill switch")
            << Apply([](TunnelSettings &s) { s.setSystemKillSwitch(true); })
            << Read([](const TunnelSettings &s) { return QVariant(s.systemKillSwitch()); })
            << QStringLiteral("system_kill_switch") << QVariant(true);
        QTest::addRow("auto-connect") << Apply([](TunnelSettings &s) { s.setAutoConnect(true); })
                                      << Read([](const TunnelSettings &s) { return QVariant(s.autoConnect()); })
                                      << QStringLiteral("auto_connect") << QVariant(true);
        QTest::addRow("dns") << Apply([](TunnelSettings &s) { s.setDnsUpstream(QStringLiteral("9.9.9.9:53")); })
                             << Read([](const TunnelSettings &s) { return QVariant(s.dnsUpstream()); })
                             << QStringLiteral("dns_upstream") << QVariant(QStringLiteral("9.9.9.9:53"));
        QTest::addRow("fingerprint") << Apply([](TunnelSettings &s) {
            s.setTlsFingerprintOverride(QStringLiteral("safari_16"));
        }) << Read([](const TunnelSettings &s) { return QVariant(s.tlsFingerprintOverride()); })
                                     << QStringLiteral("tls_fingerprint_override")
                                     << QVariant(QStringLiteral("safari_16"));
        // As the holder does once the core agreed.
        QTest::addRow("autostart") << Apply([](TunnelSettings &s) { s.showAutostart(true), s.storeAutostart(true); })
                                   << Read([](const TunnelSettings &s) { return QVariant(s.autostart()); })
                                   << QStringLiteral("autostart") << QVariant(true);
    }

    // Each value survives a fresh load from the same store.
    void setterStoresUnderItsKey()
    {
        QFETCH(Apply, apply);
        QFETCH(Read, read);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        MemoryPreferencesStore prefs;
        TunnelSettings s(prefs);
        s.load();
        apply(s);
        QCOMPARE(read(s), value);
        QCOMPARE(prefs.keys(), QStringList{key});
        QCOMPARE(prefs.value(key), value);
        TunnelSettings again(prefs);
        again.load();
        QCOMPARE(read(again), value);
    }

    void shownAutostartIsNotStored()
    {
        MemoryPreferencesStore prefs;
        TunnelSettings s(prefs);
        QSignalSpy changed(&s, &TunnelSettings::changed);
        s.showAutostart(true);
        QVERIFY(s.autostart());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!prefs.contains(QStringLiteral("autostart")));
    }

    void emptyFingerprintRemovesTheKey()
    {
        MemoryPreferencesStore prefs;
        TunnelSettings s(prefs);
        s.setTlsFingerprintOverride(QStringLiteral("chrome_120"));
        QVERIFY(prefs.contains(QStringLiteral("tls_fingerprint_override")));
        s.setTlsFingerprintOverride(QString());
        QVERIFY(!prefs.contains(QStringLiteral("tls_fingerprint_override")));
    }

    void configurationDnsAdoptedOnlyWhileNeverStored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("expected");
        QTest::addRow("adopted") << QVariant() << QStringLiteral("9.9.9.9:53") << QStringLiteral("9.9.9.9:53");
        QTest::addRow("empty candidate") << QVariant() << QString() << QStringLiteral("1.1.1.1:53");
        QTest::addRow("default candidate")
            << QVariant() << QStringLiteral("1.1.1.1:53") << QStringLiteral("1.1.1.1:53");
        QTest::addRow("already a setting")
            << QVariant(QStringLiteral("8.8.8.8:53")) << QStringLiteral("9.9.9.9:53") << QStringLiteral("8.8.8.8:53");
    }

    void configurationDnsAdoptedOnlyWhileNeverStored()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, candidate);
        QFETCH(QString, expected);
        MemoryPreferencesStore prefs;
        if (stored.isValid())
            prefs.setString(QStringLiteral("dns_upstream"), stored.toString());
        TunnelSettings s(prefs);
        s.load();
        s.adoptConfigurationDns(candidate);
        QCOMPARE(s.dnsUpstream(), expected);
        const bool storedNow = prefs.contains(QStringLiteral("dns_upstream"));
        QCOMPARE(storedNow, stored.isValid() || expected != QLatin1String("1.1.1.1:53"));
    }
};

QTEST_GUILESS_MAIN(TestTunnelSettings)
#include "tst_tunnel_settings.moc"
