// SPDX-License-Identifier: MIT
// AwaitTask::run: results, exceptions, and a task that outlives its
// time-out.
#include "support/AwaitTask.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<void> markAfter(std::chrono::milliseconds delay, std::shared_ptr<bool> finished)
{
    co_await QCoro::sleepFor(delay);
    *finished = true;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw std::logic_error("refused");
}

struct Attempt {
    std::optional<int> value;
    bool timedOut = false;
};

// Both attempts of a test go through this one function from the same
// caller, so their run() frames lie at the same stack address: a driver of
// the first that still wrote into its frame after the time-out would land
// in the second's variables.
Q_NEVER_INLINE Attempt attempt(std::chrono::milliseconds finishIn, int value, int timeoutMs)
{
    try {
        return {AwaitTask::run(valueAfter(finishIn, value), timeoutMs), false};
    } catch (const std::runtime_error &) {
        return {std::nullopt, true};
    }
}

Q_NEVER_INLINE bool attemptVoid(std::chrono::milliseconds finishIn, int timeoutMs, std::shared_ptr<bool> finished)
{
    try {
        AwaitTask::run(markAfter(finishIn, std::move(finished)), timeoutMs);
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

} // namespace

class TestAwaitTask : public QObject {
    Q_OBJECT

private slots:
    void givesTheResultAndTheException();
    void lateFinishLeavesTheNextRunAlone();
    void lateVoidFinishLeavesTheNextRunAlone();
};

void TestAwaitTask::givesTheResultAndTheException()
{
    QCOMPARE(AwaitTask::run(valueAfter(1ms, 7)), 7);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, AwaitTask::run(failAfter(1ms)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AwaitTask::run(valueAfter(500ms, 1), 10));
}

// Guards against a timed-out run's task finishing into the stack it left:
// the first task ends while the second run waits, and must neither hand the
// second its value nor stop its loop.
void TestAwaitTask::lateFinishLeavesTheNextRunAlone()
{
    const Attempt first = attempt(150ms, 1, 10);
    QVERIFY(first.timedOut);
    const Attempt second = attempt(400ms, 2, 5000);
    QVERIFY(!second.timedOut);
    QCOMPARE(second.value, std::optional<int>(2));
}

void TestAwaitTask::lateVoidFinishLeavesTheNextRunAlone()
{
    auto firstFinished = std::make_shared<bool>(false);
    QVERIFY(!attemptVoid(150ms, 10, firstFinished));
    auto secondFinished = std::make_shared<bool>(false);
    QVERIFY(attemptVoid(400ms, 5000, secondFinished));
    // The run returned because its own task ended, not because the first
    // one's late end stopped its loop.
    QVERIFY(*secondFinished);
    QVERIFY(*firstFinished);
}

QTEST_GUILESS_MAIN(TestAwaitTask)
#include "tst_await_task.moc"
