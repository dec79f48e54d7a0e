// SPDX-License-Identifier: MIT
#include "screens/connect/SessionFormat.h"

#include <QtTest>

// Checks the texts of the connect screen: uptime, byte counts, ping, exit server and region
// button. The functions under test take everything they need as arguments, including the current
// time, so the cases depend on neither a live session nor a shared object. Data slots hold the
// cases, and the slots beneath them make the calls. The cases dwell on limits between units and on
// telling "no value yet" from "zero" and "failed".
class TestSessionFormat : public QObject {
    Q_OBJECT

private slots:
    void uptime_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<qint64>("secondsSinceStart");
        QTest::addColumn<QString>("expected");
        // The connection flag wins over the times: 65 seconds would otherwise read 00:01:05.
        QTest::newRow("not connected") << false << qint64(65) << QStringLiteral("--:--:--");
        QTest::newRow("just connected") << true << qint64(0) << QStringLiteral("00:00:00");
        QTest::newRow("minutes") << true << qint64(5 * 60 + 7) << QStringLiteral("00:05:07");
        // Hours may grow past two digits and do not roll over into days: 360123 seconds are 100 h,
        // 2 min and 3 s.
        QTest::newRow("hours not capped") << true << qint64(100 * 3600 + 2 * 60 + 3) << QStringLiteral("100:02:03");
        // If the system clock was set back, now lies before the start; the text stays at zero
        // instead of showing a negative time.
        QTest::newRow("clock behind start") << true << qint64(-5) << QStringLiteral("00:00:00");
    }
    void uptime()
    {
        QFETCH(bool, connected);
        QFETCH(qint64, secondsSinceStart);
        QFETCH(QString, expected);
        // A fixed start, with now derived from it, makes the result depend on the difference alone
        // and not on when the test runs.
        const QDateTime start(QDate(2026, 12, 14), QTime(8, 0));
        QCOMPARE(SessionFormat::uptime(connected, start, start.addSecs(secondsSinceStart)), expected);
    }

    void uptimeWithoutStart()
    {
        // An invalid start gives dashes even while connected, because there is nothing to count
        // from.
        QCOMPARE(SessionFormat::uptime(true, QDateTime(), QDateTime::currentDateTime()), QStringLiteral("--:--:--"));
    }

    // Both flags must be set for a number to appear. The dash rows pass a count of 10 to show that
    // a known count is still held back.
    void bytes_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("hasSample");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("disconnected") << false << true << qint64(10) << QStringLiteral("—");
        QTest::newRow("no sample") << true << false << qint64(10) << QStringLiteral("—");
        // A true zero is shown as a number, so it differs from the dash for "no sample".
        QTest::newRow("zero") << true << true << qint64(0) << QStringLiteral("0 B");
        // Units step at 1024, not 1000, so 1023 is still plain bytes, which carry no decimals.
        QTest::newRow("below KB") << true << true << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("one KB") << true << true << qint64(1024) << QStringLiteral("1.0 KB");
        QTest::newRow("KB") << true << true << qint64(1536) << QStringLiteral("1.5 KB");
        QTest::newRow("MB") << true << true << qint64(1048576 * 5 / 2) << QStringLiteral("2.5 MB");
        // Gigabytes get two decimals where KB and MB have one. The LL suffix keeps the product in
        // 64 bits: 1073741824 times 3 would not fit a 32-bit int.
        QTest::newRow("GB two decimals") << true << true << qint64(1073741824LL * 3 / 2) << QStringLiteral("1.50 GB");
    }
    void bytes()
    {
        QFETCH(bool, connected);
        QFETCH(bool, hasSample);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        QCOMPARE(SessionFormat::bytes(connected, hasSample, count), expected);
    }

    void ping_data()
    {
        QTest::addColumn<QVariant>("latency");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        // An invalid variant means that no ping has finished yet and reads as pending, not as
        // failed.
        QTest::newRow("no entry") << QVariant() << int(SessionFormat::PingLevel::Pending) << QStringLiteral("…")
                                  << QStringLiteral("…");
        QTest::newRow("199 green") << QVariant(199) << int(SessionFormat::PingLevel::Good) << QStringLiteral("199 ms")
                                   << QStringLiteral("199 мс");
        // 200 is the first slow value, 199 the last good one. These limits differ from those of
        // the locations view, where 160 is already the worst grade.
        QTest::newRow("200 amber") << QVariant(200) << int(SessionFormat::PingLevel::Slow) << QStringLiteral("200 ms")
                                   << QStringLiteral("200 мс");
        // Zero counts as a failure along with negative values, so only numbers above zero show a
        // time.
        QTest::newRow("zero failed") << QVariant(0) << int(SessionFormat::PingLevel::Failed) << QStringLiteral("---")
                                     << QStringLiteral("---");
        QTest::newRow("-1 failed") << QVariant(-1) << int(SessionFormat::PingLevel::Failed) << QStringLiteral("---")
                                   << QStringLiteral("---");
    }
    void ping()
    {
        QFETCH(QVariant, latency);
        QFETCH(int, level);
        QFETCH(QString, english);
        QFETCH(QString, russian);
        // Level and both texts are checked for the same latency, so colour and wording cannot
        // drift apart.
        QCOMPARE(int(SessionFormat::pingLevel(latency)), level);
        QCOMPARE(SessionFormat::pingText(latency, false), english);
        QCOMPARE(SessionFormat::pingText(latency, true), russian);
    }

    void exitText_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with country") << QStringLiteral("DE") << QStringLiteral("de1.example:443")
                                      << QStringLiteral("DE · de1.example:443");
        // The port tells servers on one host apart.
        QTest::newRow("no country") << QString() << QStringLiteral("de1.example:443")
                                    << QStringLiteral("de1.example:443");
        QTest::newRow("no port") << QString() << QStringLiteral("de1.example") << QStringLiteral("de1.example");
    }
    // Unlike the server title in the locations view, this text keeps the port.
    void exitText()
    {
        QFETCH(QString, country);
        QFETCH(QString, server);
        QFETCH(QString, expected);
        QCOMPARE(SessionFormat::exitText(country, server), expected);
    }

    void regionLabel_data()
    {
        QTest::addColumn<bool>("hasActive");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none en") << false << QString() << QString() << false << QStringLiteral("Choose location");
        // Without an active configuration the text is an invitation to choose, and the SNI that
        // the test passes is not shown.
        QTest::newRow("none ru") << false << QString() << QString() << true << QStringLiteral("Выбрать локацию");
        QTest::newRow("unknown country shows sni")
            << true << QString() << QString() << false << QStringLiteral("Auto · edge.example");
        // The country replaces the SNI as soon as it is known, and is put in capitals.
        QTest::newRow("country upper-cased")
            << true << QStringLiteral("de") << QString() << false << QStringLiteral("Auto · DE");
        // The city is added behind the country, and the stored "de" is still shown as "DE".
        QTest::newRow("country and city ru")
            << true << QStringLiteral("de") << QStringLiteral("Berlin") << true << QStringLiteral("Авто · DE · Berlin");
    }
    void regionLabel()
    {
        QFETCH(bool, hasActive);
        QFETCH(QString, country);
        QFETCH(QString, city);
        QFETCH(bool, russian);
        QFETCH(QString, expected);
        // The SNI is the same in every row, so only the unknown-country row may show it.
        QCOMPARE(SessionFormat::regionLabel(hasActive, QStringLiteral("edge.example"), country, city, russian),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestSessionFormat)
#include "tst_session_format.moc"
