// SPDX-License-Identifier: MIT
// The display rules of the locations and policies views, case by case.
#include "screens/routes/LocationPresentation.h"
#include "screens/routes/PolicyPresentation.h"

#include <QtTest>

// Table-driven checks of the pure text and grade helpers behind the locations and policies views.
// Qt Test pairs each slot with the slot of the same name ending in _data: the data slot fills a
// table of inputs and the expected output, and the test slot then runs once per row, fetching the
// columns by name and comparing a single call. The helpers get only plain values and a language
// flag, so the rows share no state and may run in whatever order. A new display rule therefore
// needs a new row, while a new parameter needs a column, a QFETCH and a change to the call.
class TestRoutesPresentation : public QObject {
    Q_OBJECT

private slots:
    void pingGrade_data();
    void pingGrade();
    void pingText_data();
    void pingText();
    void scoreGrade_data();
    void scoreGrade();
    void serverTitle_data();
    void serverTitle();
    void serverSubtitle_data();
    void serverSubtitle();
    void categoryIcon_data();
    void categoryIcon();
    void rulesText_data();
    void rulesText();
};

// The rows sit on both sides of each limit: 79 is the last Good, 80 the first Fair, 159 the last
// Fair and 160 the first Poor. Moving a limit means moving its pair of rows.
void TestRoutesPresentation::pingGrade_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("grade");
    // A negative time stands for a failed ping and gets no grade, so it is kept apart from Poor,
    // which is for slow answers.
    QTest::newRow("failed") << -1 << int(LocationPresentation::None);
    // Zero counts as a real and fast answer here. SessionFormat treats the same number as a
    // failure.
    QTest::newRow("zero") << 0 << int(LocationPresentation::Good);
    QTest::newRow("79") << 79 << int(LocationPresentation::Good);
    QTest::newRow("80") << 80 << int(LocationPresentation::Fair);
    QTest::newRow("159") << 159 << int(LocationPresentation::Fair);
    QTest::newRow("160") << 160 << int(LocationPresentation::Poor);
    QTest::newRow("slow") << 5000 << int(LocationPresentation::Poor);
}

void TestRoutesPresentation::pingGrade()
{
    // The column names are matched as text at run time, and the type must be the one given to
    // addColumn. Grades travel as int, so the enum needs no meta-type registration.
    QFETCH(int, ms);
    QFETCH(int, grade);
    QCOMPARE(int(LocationPresentation::pingGrade(ms)), grade);
}

void TestRoutesPresentation::pingText_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("text");
    QTest::newRow("en") << 42 << false << QStringLiteral("42 ms");
    // The Russian text keeps the Latin unit; only the failure word is translated.
    QTest::newRow("ru keeps ms") << 42 << true << QStringLiteral("42 ms");
    QTest::newRow("en failed") << -1 << false << QStringLiteral("n/a");
    QTest::newRow("ru failed") << -1 << true << QStringLiteral("нет");
}

void TestRoutesPresentation::pingText()
{
    QFETCH(int, ms);
    QFETCH(bool, russian);
    QFETCH(QString, text);
    QCOMPARE(LocationPresentation::pingText(ms, russian), text);
}

// Higher is better for scores, the reverse of pings. The lower ends of the bands are inclusive: 70
// is still Good and 50 still Fair, while 69 and 49 drop one grade.
void TestRoutesPresentation::scoreGrade_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("grade");
    QTest::newRow("100") << 100 << int(LocationPresentation::Good);
    QTest::newRow("70") << 70 << int(LocationPresentation::Good);
    QTest::newRow("69") << 69 << int(LocationPresentation::Fair);
    QTest::newRow("50") << 50 << int(LocationPresentation::Fair);
    QTest::newRow("49") << 49 << int(LocationPresentation::Poor);
    QTest::newRow("0") << 0 << int(LocationPresentation::Poor);
}

void TestRoutesPresentation::scoreGrade()
{
    QFETCH(int, score);
    QFETCH(int, grade);
    QCOMPARE(int(LocationPresentation::scoreGrade(score)), grade);
}

// The hostname is used as it stands when there is one; otherwise the title is the host with its
// port cut off. Plain literals are enough in these rows, since Qt Test stores a char literal in a
// QString column as a QString.
void TestRoutesPresentation::serverTitle_data()
{
    QTest::addColumn<QString>("hostname");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("title");
    QTest::newRow("hostname wins") << "fra-1.example"
                                   << "10.0.0.1:443"
                                   << "fra-1.example";
    QTest::newRow("address before the port") << ""
                                             << "10.0.0.1:443"
                                             << "10.0.0.1";
    // With no colon to cut at, the whole address must survive rather than come out empty.
    QTest::newRow("no port") << ""
                             << "10.0.0.1"
                             << "10.0.0.1";
}

void TestRoutesPresentation::serverTitle()
{
    QFETCH(QString, hostname);
    QFETCH(QString, host);
    QFETCH(QString, title);
    QCOMPARE(LocationPresentation::serverTitle(hostname, host), title);
}

// The subtitle is the city, followed by the jurisdiction only when that is known and differs from
// the country.
void TestRoutesPresentation::serverSubtitle_data()
{
    QTest::addColumn<QString>("jurisdiction");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("no jurisdiction") << ""
                                     << "de" << false << "Frankfurt";
    // The two codes are compared without regard to case: "DE" and "de" are one country, so nothing
    // is added.
    QTest::newRow("same country, other case") << "DE"
                                              << "de" << false << "Frankfurt";
    // The code is shown in capitals whatever its stored case, so "ch" becomes "CH".
    QTest::newRow("foreign") << "ch"
                             << "de" << false << "Frankfurt · law CH";
    QTest::newRow("foreign ru") << "ch"
                                << "DE" << true << "Frankfurt · юрисдикция CH";
}

void TestRoutesPresentation::serverSubtitle()
{
    QFETCH(QString, jurisdiction);
    QFETCH(QString, country);
    QFETCH(bool, russian);
    QFETCH(QString, subtitle);
    QCOMPARE(LocationPresentation::serverSubtitle(QStringLiteral("Frankfurt"), jurisdiction, country, russian),
             subtitle);
}

// Codes are matched by the words they contain, not by whole value, so the order in which the
// helper tries its words decides codes that hold two of them. Rows named after an order protect
// that sequence.
void TestRoutesPresentation::categoryIcon_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("icon");
    QTest::newRow("ai first") << "ai_tools"
                              << "chip";
    QTest::newRow("agent") << "Agents"
                           << "chip";
    QTest::newRow("streaming") << "streaming"
                               << "play";
    QTest::newRow("media") << "social_media"
                           << "play";
    // "trading" holds "ad" and no earlier word.
    QTest::newRow("trading") << "trading"
                             << "block";
    // An upper-case code gets the same icon as a lower-case one would, so matching ignores case.
    QTest::newRow("tracking") << "TRACKERS"
                              << "block";
    QTest::newRow("bank") << "banking"
                          << "shield";
    QTest::newRow("gov") << "gov"
                         << "shield";
    QTest::newRow("sensitive") << "sensitive"
                               << "shield";
    // "media" is matched before "ad" would be.
    QTest::newRow("order: media before ad") << "media_ads"
                                            << "play";
    // A code that holds none of the known words falls back to the neutral icon instead of an empty
    // name.
    QTest::newRow("other") << "games"
                           << "tune";
}

void TestRoutesPresentation::categoryIcon()
{
    QFETCH(QString, code);
    QFETCH(QString, icon);
    QCOMPARE(PolicyPresentation::categoryIcon(code), icon);
}

void TestRoutesPresentation::rulesText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("text");
    QTest::newRow("en 1") << 1 << false << "1 rule";
    QTest::newRow("en 2") << 2 << false << "2 rules";
    // In English only 1 takes the singular; 0 and 21 are plural, unlike 21 in Russian.
    QTest::newRow("en 0") << 0 << false << "0 rules";
    QTest::newRow("en 21") << 21 << false << "21 rules";
    const QString one = QStringLiteral(" правило");
    const QString few = QStringLiteral(" правила");
    const QString many = QStringLiteral(" правил");
    // Russian picks the form by the last digits, not by size: 21 and 101 end in 1 and so read like
    // 1.
    for (int n : {1, 21, 101})
        QTest::addRow("ru %d", n) << n << true << QString::number(n) + one;
    // Last digits 2 to 4 take the second form, which is why 22 stands beside 2, 3 and 4.
    for (int n : {2, 3, 4, 22})
        QTest::addRow("ru %d", n) << n << true << QString::number(n) + few;
    // The teens break the last-digit rule: 11, 12 and 14 take the third form, and so do 111 and
    // 112, so the last two digits have to be looked at before the last one. Zero and endings from
    // 5 up belong here too.
    for (int n : {0, 5, 11, 12, 14, 25, 111, 112})
        QTest::addRow("ru %d", n) << n << true << QString::number(n) + many;
}

void TestRoutesPresentation::rulesText()
{
    QFETCH(int, count);
    QFETCH(bool, russian);
    QFETCH(QString, text);
    QCOMPARE(PolicyPresentation::rulesText(count, russian), text);
}

// The helpers need no window, so the main function creates a QCoreApplication and the test can run
// without a display.
QTEST_GUILESS_MAIN(TestRoutesPresentation)
#include "tst_routes_presentation.moc"
