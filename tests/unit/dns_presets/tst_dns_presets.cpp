// SPDX-License-Identifier: MIT
// How the settings name the DNS upstream and read a typed one.
#include "screens/settings/DnsPresets.h"

#include <QtTest>

// Checks the two conversions between a DNS upstream, an address with its port, and the text of the
// settings: displayName() gives a known preset its name and otherwise drops port 53, while
// customUpstream() trims a typed entry and adds port 53 where no port is given. Each conversion
// has a data table that feeds the slot of the same name. The last test reads the presets through
// their list model and fixes their order and addresses.
class TestDnsPresets : public QObject {
    Q_OBJECT

private slots:
    void displayName_data();
    void displayName();
    void customUpstream_data();
    void customUpstream();
    void presetsInPickerOrder();
};

void TestDnsPresets::displayName_data()
{
    QTest::addColumn<QString>("upstream");
    QTest::addColumn<QString>("shown");

    QTest::addRow("cloudflare") << QStringLiteral("1.1.1.1:53") << QStringLiteral("Cloudflare");
    QTest::addRow("google") << QStringLiteral("8.8.8.8:53") << QStringLiteral("Google");
    QTest::addRow("quad9") << QStringLiteral("9.9.9.9:53") << QStringLiteral("Quad9");
    QTest::addRow("adguard") << QStringLiteral("94.140.14.14:53") << QStringLiteral("AdGuard");
    QTest::addRow("custom on 53") << QStringLiteral("10.0.0.1:53") << QStringLiteral("10.0.0.1");
    // A preset is recognised by address and port together, so the same host on another port keeps
    // its full text and is not shown as Google.
    QTest::addRow("preset host on another port") << QStringLiteral("8.8.8.8:5353") << QStringLiteral("8.8.8.8:5353");
    // Only the port 53 goes; the same characters elsewhere belong to the
    // address and taking them out would name another server.
    QTest::addRow(":53 inside a port") << QStringLiteral("10.0.0.1:5300") << QStringLiteral("10.0.0.1:5300");
    // The address itself ends in :53, so only the part after the bracket may go; removing each :53
    // would leave another address.
    QTest::addRow("IPv6 on 53") << QStringLiteral("[2001:db8::53]:53") << QStringLiteral("[2001:db8::53]");
    QTest::addRow("no port") << QStringLiteral("10.0.0.1") << QStringLiteral("10.0.0.1");
    QTest::addRow("empty") << QString() << QString();
}

void TestDnsPresets::displayName()
{
    QFETCH(QString, upstream);
    QFETCH(QString, shown);
    QCOMPARE(DnsPresets::displayName(upstream), shown);
}

void TestDnsPresets::customUpstream_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("upstream");

    QTest::addRow("address gets port 53") << QStringLiteral("10.0.0.1") << QStringLiteral("10.0.0.1:53");
    // The blanks have to go before the port is added, or it would be put after the tab.
    QTest::addRow("trimmed first") << QStringLiteral("  10.0.0.1\t") << QStringLiteral("10.0.0.1:53");
    QTest::addRow("own port kept") << QStringLiteral(" 10.0.0.1:5353 ") << QStringLiteral("10.0.0.1:5353");
    QTest::addRow("port 53 not doubled") << QStringLiteral("10.0.0.1:53") << QStringLiteral("10.0.0.1:53");
    // Checked after trimming, since adding the port to what is left would make an upstream without
    // a host.
    QTest::addRow("blanks are nothing") << QStringLiteral("   ") << QString();
    QTest::addRow("empty is nothing") << QString() << QString();
}

void TestDnsPresets::customUpstream()
{
    QFETCH(QString, entry);
    QFETCH(QString, upstream);
    QCOMPARE(DnsPresets::customUpstream(entry), upstream);
}

void TestDnsPresets::presetsInPickerOrder()
{
    // As the picker lists them: the model the singleton hands to QML.
    DnsPresets singleton;
    const QAbstractItemModel &model = *singleton.presetModel();
    QStringList ids;
    QStringList addresses;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.append(model.data(model.index(row, 0), DnsPresetModel::PresetIdRole).toString());
        addresses.append(model.data(model.index(row, 0), DnsPresetModel::AddressRole).toString());
    }
    // The extra parentheses keep the commas inside the braces from being read as further arguments
    // of the QCOMPARE macro.
    QCOMPARE(ids, (QStringList{QStringLiteral("cloudflare"), QStringLiteral("google"), QStringLiteral("quad9"),
                               QStringLiteral("adguard")}));
    // Collected in the same loop as the ids, so equal positions in the two lists belong to the
    // same preset.
    QCOMPARE(addresses, (QStringList{QStringLiteral("1.1.1.1:53"), QStringLiteral("8.8.8.8:53"),
                                     QStringLiteral("9.9.9.9:53"), QStringLiteral("94.140.14.14:53")}));
}

QTEST_MAIN(TestDnsPresets)
#include "tst_dns_presets.moc"
