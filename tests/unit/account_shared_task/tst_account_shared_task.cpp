// SPDX-License-Identifier: MIT
// The joinable operation behind the single-flight token refresh and the
// shared device-identity resolution.
#include "services/account/SharedTask.h"
#include "support/AwaitTask.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<int> countedWork(int *runs, int value, bool fail)
{
    ++*runs;
    co_await pause(20);
    if (fail)
        throw std::runtime_error("work failed");
    co_return value;
}

QCoro::Task<QString> textWork()
{
    co_await pause(10);
    co_return QStringLiteral("token");
}

// Three callers joining one operation, all awaited at once.
QCoro::Task<QList<int>> joinThree(SharedTask<int> shared)
{
    QCoro::Task<int> a = shared.result();
    QCoro::Task<int> b = shared.result();
    QCoro::Task<int> c = shared.result();
    QList<int> out;
    out << co_await std::move(a) << co_await std::move(b) << co_await std::move(c);
    co_return out;
}

} // namespace

class TestAccountSharedTask : public QObject {
    Q_OBJECT

private slots:
    // Joining must not start the work again: every caller gets the one value.
    void callersJoinOneRun()
    {
        int runs = 0;
        const SharedTask<int> shared = SharedTask<int>::start(countedWork(&runs, 7, false));
        QVERIFY(!shared.isFinished());
        QCOMPARE(AwaitTask::run(joinThree(shared)), (QList<int>{7, 7, 7}));
        QCOMPARE(runs, 1);
        QVERIFY(shared.isFinished());
        // A caller arriving after the end gets the stored value at once.
        QCOMPARE(AwaitTask::run(shared.result()), 7);
        QCOMPARE(runs, 1);
    }

    // Every joined caller sees the failure, not a default value.
    void failureReachesEveryCaller()
    {
        int runs = 0;
        const SharedTask<int> shared = SharedTask<int>::start(countedWork(&runs, 0, true));
        QCoro::Task<int> first = shared.result();
        QCoro::Task<int> second = shared.result();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AwaitTask::run(std::move(first)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AwaitTask::run(std::move(second)));
        QCOMPARE(runs, 1);
    }

    // Callers awaited one after the other each get the value.
    void callersAwaitedInTurn()
    {
        int runs = 0;
        const SharedTask<int> shared = SharedTask<int>::start(countedWork(&runs, 5, false));
        QCoro::Task<int> first = shared.result();
        QCoro::Task<int> second = shared.result();
        QCOMPARE(AwaitTask::run(std::move(first)), 5);
        QCOMPARE(AwaitTask::run(std::move(second)), 5);
        QCOMPARE(runs, 1);
    }

    // A value of class type must reach every caller intact, not be moved
    // out to the first one.
    void classValueReachesEveryCaller()
    {
        const SharedTask<QString> shared = SharedTask<QString>::start(textWork());
        QCoro::Task<QString> first = shared.result();
        QCoro::Task<QString> second = shared.result();
        QCOMPARE(AwaitTask::run(std::move(first)), QStringLiteral("token"));
        QCOMPARE(AwaitTask::run(std::move(second)), QStringLiteral("token"));
        QCOMPARE(AwaitTask::run(shared.result()), QStringLiteral("token"));
    }

    // The work finishes even when every handle has gone.
    void runsOnWithoutHandles()
    {
        int runs = 0;
        {
            SharedTask<int> dropped = SharedTask<int>::start(countedWork(&runs, 1, false));
        }
        QCOMPARE(runs, 1);
        QTest::qWait(60);
    }

    void handlesCompareByOperation()
    {
        int runs = 0;
        const SharedTask<int> a = SharedTask<int>::start(countedWork(&runs, 1, false));
        const SharedTask<int> copy = a;
        const SharedTask<int> b = SharedTask<int>::start(countedWork(&runs, 1, false));
        QVERIFY(a == copy);
        QVERIFY(!(a == b));
        QCOMPARE(AwaitTask::run(a.result()) + AwaitTask::run(b.result()), 2);
    }
};

QTEST_GUILESS_MAIN(TestAccountSharedTask)
#include "tst_account_shared_task.moc"
