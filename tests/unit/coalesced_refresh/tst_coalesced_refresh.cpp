// SPDX-License-Identifier: MIT
// The joining of configuration refreshes that the event stream asks for:
// however many requests arrive, one run is in flight and one waits. Guards
// against a request storm turning into as many fetches (and replies held in
// memory) as there are requests.
#include "services/account/CoalescedRefresh.h"

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Runs of the work wait here until the test lets the oldest one end.
class Gate : public QObject {
    Q_OBJECT
public:
    int inFlight = 0;
    int mostInFlight = 0;
    int started = 0;
    bool failNext = false;

    QCoro::Task<void> pass()
    {
        QPointer<Gate> self(this);
        ++started;
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        co_await qCoro(this, &Gate::opened);
        if (!self)
            co_return;
        --inFlight;
        if (failNext) {
            failNext = false;
            throw std::runtime_error("fetch failed");
        }
    }
    // Lets the oldest waiting run end; QCoro resumes an awaited signal
    // through the event loop, so the loop runs until everything queued has.
    void open()
    {
        emit opened();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

signals:
    void opened();
};

} // namespace

class TestCoalescedRefresh : public QObject {
    Q_OBJECT

private slots:
    // A burst of 10 000 requests while a run is in flight makes exactly one
    // more run, after the first has ended; requests during that run make one
    // more again, and then nothing runs without a new request.
    void burstIsJoined()
    {
        Gate gate;
        CoalescedRefresh refresh([&gate] { return gate.pass(); });
        for (int i = 0; i < 10000; ++i)
            refresh.request();
        QCOMPARE(gate.started, 1);
        QCOMPARE(gate.inFlight, 1);
        QVERIFY(refresh.running());
        QVERIFY(refresh.waiting());

        gate.open();
        QCOMPARE(gate.started, 2);
        QCOMPARE(gate.inFlight, 1);
        QVERIFY(!refresh.waiting());
        for (int i = 0; i < 10000; ++i)
            refresh.request();
        QCOMPARE(gate.started, 2);

        gate.open();
        QCOMPARE(gate.started, 3);
        gate.open();
        QCOMPARE(gate.started, 3);
        QCOMPARE(gate.inFlight, 0);
        QCOMPARE(gate.mostInFlight, 1);
        QVERIFY(!refresh.running());
        QCOMPARE(refresh.runs(), quint64(3));
    }

    // A request while nothing runs starts at once, every time.
    void idleRequestRunsAtOnce()
    {
        Gate gate;
        CoalescedRefresh refresh([&gate] { return gate.pass(); });
        refresh.request();
        gate.open();
        QVERIFY(!refresh.running());
        refresh.request();
        QCOMPARE(gate.started, 2);
        QVERIFY(!refresh.waiting());
        gate.open();
        QVERIFY(!refresh.running());
    }

    // A run that fails still lets the waiting one run.
    void failureKeepsTheWaitingRun()
    {
        Gate gate;
        CoalescedRefresh refresh([&gate] { return gate.pass(); });
        refresh.request();
        refresh.request();
        gate.failNext = true;
        gate.open();
        QCOMPARE(gate.started, 2);
        gate.open();
        QVERIFY(!refresh.running());
    }

    // Destroying the joiner while a run is in flight leaves that run to end
    // by itself and starts nothing more.
    void destroyedWhileRunning()
    {
        Gate gate;
        auto refresh = std::make_unique<CoalescedRefresh>([&gate] { return gate.pass(); });
        refresh->request();
        refresh->request();
        refresh.reset();
        gate.open();
        QCOMPARE(gate.started, 1);
        QCOMPARE(gate.inFlight, 0);
    }
};

QTEST_GUILESS_MAIN(TestCoalescedRefresh)
#include "tst_coalesced_refresh.moc"
