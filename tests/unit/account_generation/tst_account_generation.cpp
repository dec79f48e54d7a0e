// SPDX-License-Identifier: MIT
// Generation: which stamps stay current as the owner moves on or goes.
#include "services/account/Generation.h"

#include <QTest>

#include <memory>

class TestAccountGeneration : public QObject {
    Q_OBJECT

private slots:
    // steps: what happens between taking the stamp and reading it.
    void stampCurrency_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("current");
        QTest::addRow("nothing") << "" << true;
        QTest::addRow("one advance") << "a" << false;
        QTest::addRow("two advances") << "aa" << false;
        QTest::addRow("owner destroyed") << "d" << false;
        QTest::addRow("a stamp copied before an advance") << "ca" << false;
        QTest::addRow("a copy, nothing else") << "c" << true;
    }

    void stampCurrency()
    {
        QFETCH(QString, steps);
        QFETCH(bool, current);
        auto owner = std::make_unique<Generation>();
        Generation::Stamp stamp = owner->stamp();
        for (const QChar step : steps) {
            if (step == u'a')
                owner->advance();
            else if (step == u'd')
                owner.reset();
            else if (step == u'c')
                stamp = Generation::Stamp(stamp);
        }
        QCOMPARE(stamp.current(), current);
    }

    // A stamp taken after an advance belongs to the new generation, and
    // stays current while an older one is not.
    void stampAfterAdvance()
    {
        Generation owner;
        const Generation::Stamp old = owner.stamp();
        owner.advance();
        const Generation::Stamp fresh = owner.stamp();
        QVERIFY(!old.current());
        QVERIFY(fresh.current());
        owner.advance();
        QVERIFY(!fresh.current());
    }

    void defaultStampIsNeverCurrent()
    {
        const Generation owner;
        QVERIFY(owner.stamp().current());
        QVERIFY(!Generation::Stamp().current());
    }

    // Two owners do not share generations: moving one on leaves the other's
    // stamps as they were.
    void ownersAreIndependent()
    {
        Generation first;
        Generation second;
        const Generation::Stamp ofSecond = second.stamp();
        first.advance();
        QVERIFY(ofSecond.current());
    }
};

QTEST_GUILESS_MAIN(TestAccountGeneration)
#include "tst_account_generation.moc"
