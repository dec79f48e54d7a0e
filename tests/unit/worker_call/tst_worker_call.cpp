// SPDX-License-Identifier: MIT
// The lifetime rules of blocking core calls on their worker threads.
#include "services/core/CoreCallError.h"
#include "services/core/WorkerCall.h"
#include "services/core/WorkerThreads.h"
#include "support/AwaitTask.h"
#include "support/CoreCallDrain.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <QDir>
#endif

using namespace std::chrono_literals;

namespace {

// Held by a call's callable; its release takes a while, as a large
// configuration text might, and records when it has happened.
struct SlowRelease {
    std::shared_ptr<std::atomic<bool>> released;
    ~SlowRelease()
    {
        std::this_thread::sleep_for(100ms);
        released->store(true);
    }
};

// The threads the operating system has for this process: a thread that has
// only been told to leave, or detached, still counts until it has ended.
int processThreads()
{
#if defined(Q_OS_WIN)
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(snapshot);
    return count;
#else
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
#endif
}

} // namespace

class TestWorkerCall : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(drainCoreCalls()); }

    void outcomeReachesTheCaller_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addRow("value") << 0 << QStringLiteral("result text");
        QTest::addRow("core call error") << 1 << QStringLiteral("core refused");
        QTest::addRow("other exception") << 2 << QStringLiteral("out of range");
    }

    void outcomeReachesTheCaller()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        std::function<QString()> call = [kind]() -> QString {
            if (kind == 1)
                throw CoreCallError(QStringLiteral("core refused"));
            if (kind == 2)
                throw std::out_of_range("out of range");
            return QStringLiteral("result text");
        };
        if (kind == 0) {
            QCOMPARE(AwaitTask::run(WorkerCall::run<QString>(std::move(call))), expected);
            return;
        }
        try {
            AwaitTask::run(WorkerCall::run<QString>(std::move(call)));
            QFAIL("the failure did not reach the caller");
        } catch (const CoreCallError &e) {
            QCOMPARE(e.text(), expected);
        }
    }

    // Guards against a worker that stops counting before it has dropped its
    // captures: whoever waits for "no call running" (the process exit, a
    // test's drain) would then free memory the worker still touches.
    void callCountsUntilItsCapturesAreReleased()
    {
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto capture = std::make_shared<SlowRelease>();
        capture->released = released;
        std::function<QString()> call = [capture] { return QStringLiteral("done"); };
        // From here only the callable holds it, so it is released wherever
        // the callable is destroyed.
        capture.reset();
        QCOMPARE(AwaitTask::run(WorkerCall::run<QString>(std::move(call))), QStringLiteral("done"));
        QVERIFY(drainCoreCalls());
        QVERIFY2(released->load(), "the call stopped counting while its captures were still alive");
    }

    // A hung core call neither holds up another call nor lets "idle" be
    // reported, and a bounded wait for idle gives up instead of hanging.
    void hungCallHoldsUpNeitherOtherCallsNorTheBoundedWait()
    {
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        // Opens the gate however this test ends, so the hung call finishes.
        const auto openGate = qScopeGuard([gate] {
            try {
                gate->set_value();
            } catch (const std::future_error &) {
            }
        });
        std::function<QString()> hung = [opened] {
            opened.wait();
            return QStringLiteral("late");
        };
        auto hungResult = std::make_shared<QString>();
        QCoro::connect(WorkerCall::run<QString>(std::move(hung)), this,
                       [hungResult](const QString &text) { *hungResult = text; });

        std::function<QString()> quick = [] { return QStringLiteral("quick"); };
        QCOMPARE(AwaitTask::run(WorkerCall::run<QString>(std::move(quick))), QStringLiteral("quick"));
        QVERIFY(hungResult->isEmpty());
        QTRY_COMPARE(WorkerThreads::running(), 1);
        QVERIFY(!WorkerThreads::waitUntilIdle(20ms));

        gate->set_value();
        QVERIFY(WorkerThreads::waitUntilIdle(10s));
        QTRY_COMPARE(*hungResult, QStringLiteral("late"));
    }

    // Calls one after another (the statistics query, every second) run on a
    // thread that waits for the next one, not on a new thread each.
    void callsInTurnReuseAThread()
    {
        std::function<QString()> first = [] { return QStringLiteral("first"); };
        QCOMPARE(AwaitTask::run(WorkerCall::run<QString>(std::move(first))), QStringLiteral("first"));
        QVERIFY(WorkerThreads::waitUntilIdle(10s));
        const int threads = WorkerThreads::threads();
        QVERIFY(threads >= 1);
        for (int i = 0; i < 20; ++i) {
            std::function<int()> call = [i] { return i; };
            QCOMPARE(AwaitTask::run(WorkerCall::run<int>(std::move(call))), i);
            QVERIFY(WorkerThreads::waitUntilIdle(10s));
        }
        QCOMPARE(WorkerThreads::threads(), threads);
    }

    // Many calls finishing while their callers resume and go away: each
    // outcome reaches its own caller exactly once.
    void manyOverlappingCallsEachResumeTheirOwnCaller()
    {
        constexpr int kCalls = 64;
        auto results = std::make_shared<QList<int>>();
        for (int i = 0; i < kCalls; ++i) {
            std::function<int()> call = [i] {
                std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 500));
                return i;
            };
            QCoro::connect(WorkerCall::run<int>(std::move(call)), this,
                           [results](int value) { results->append(value); });
        }
        QTRY_COMPARE(results->size(), kCalls);
        std::sort(results->begin(), results->end());
        for (int i = 0; i < kCalls; ++i)
            QCOMPARE(results->at(i), i);
    }

    // At the end of the process every worker has really ended, not merely
    // been let go: the idle ones waiting for a next call too. Afterwards a
    // call still runs, on a thread of its own.
    void finishEndsEveryThread()
    {
        for (int i = 0; i < 4; ++i) {
            std::function<int()> call = [i] {
                std::this_thread::sleep_for(20ms);
                return i;
            };
            QCoro::connect(WorkerCall::run<int>(std::move(call)), this, [](int) {});
        }
        QVERIFY(WorkerThreads::waitUntilIdle(10s));
        const int workers = WorkerThreads::threads();
        QVERIFY(workers >= 1);
        const int before = processThreads();

        QVERIFY(WorkerThreads::finish(10s));
        QCOMPARE(WorkerThreads::threads(), 0);
        QCOMPARE(processThreads(), before - workers);

        std::function<QString()> later = [] { return QStringLiteral("later"); };
        QCOMPARE(AwaitTask::run(WorkerCall::run<QString>(std::move(later))), QStringLiteral("later"));
        QVERIFY(WorkerThreads::finish(10s));
        QCOMPARE(processThreads(), before - workers);
    }

    // A call that does not come back keeps its thread: finish says so
    // within its limit instead of waiting for it, and the thread ends once
    // the call does.
    void finishGivesUpOnAHungCall()
    {
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        WorkerThreads::start([opened] { opened.wait(); });
        QTRY_COMPARE(WorkerThreads::running(), 1);
        QVERIFY(!WorkerThreads::finish(50ms));
        QCOMPARE(WorkerThreads::threads(), 1);

        gate->set_value();
        QVERIFY(WorkerThreads::waitUntilIdle(10s));
        QVERIFY(WorkerThreads::finish(10s));
        QCOMPARE(WorkerThreads::threads(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkerCall)
#include "tst_worker_call.moc"
