// SPDX-License-Identifier: MIT
// The connectivity watch on its own, with probes that answer what each
// row says, in order.
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/ConnectivityWatch.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Outcome = ConnectivityProbe::Outcome;

// Drives a ConnectivityWatch with scripted answers and checks when it signals a recovery and
// whether it ends in the lost state. Each test moves a ScriptedProbe into the watch but keeps a
// raw pointer to it for the script, the hook and the probe count. The whenDone hook stops the
// watch during the last scripted probe, so the tests wait for isRunning() to turn false before
// they read results. The metatype lets a list of outcomes be a column of the data table.
Q_DECLARE_METATYPE(QList<ConnectivityProbe::Outcome>)

namespace {
// Answers the scripted outcomes one per probe, then keeps resolving; says
// when it hands out the last scripted one.
class ScriptedProbe : public ConnectivityProbe {
public:
    QList<Outcome> script;
    std::function<void()> whenDone;
    int probes = 0;
    QCoro::Task<Outcome> probe() override
    {
        // Counted before the script is looked at, so answers given after its end count too;
        // startClearsAnEarlierLoss waits for such a probe.
        ++probes;
        if (script.isEmpty())
            co_return Outcome::Resolved;
        const Outcome next = script.takeFirst();
        // The hook runs before the outcome is returned, so the watch is already stopped when the
        // last answer reaches it, and the rows expect that answer still to be applied.
        if (script.isEmpty() && whenDone)
            whenDone();
        co_return next;
    }
};
} // namespace

class TestConnectivityWatch : public QObject {
    Q_OBJECT

private slots:
    void recoveryFollowsOnlyALoss_data()
    {
        QTest::addColumn<QList<Outcome>>("script");
        QTest::addColumn<int>("recoveries");
        QTest::addColumn<bool>("lostAtEnd");
        QTest::addRow("never lost") << QList<Outcome>{Outcome::Resolved, Outcome::Resolved} << 0 << false;
        QTest::addRow("lost then back") << QList<Outcome>{Outcome::SocketFailure, Outcome::Resolved} << 1 << false;
        // Two failures in a row are one loss, so the single return gives one signal.
        QTest::addRow("lost twice, back once")
            << QList<Outcome>{Outcome::SocketFailure, Outcome::SocketFailure, Outcome::Resolved} << 1 << false;
        QTest::addRow("other failures change nothing")
            << QList<Outcome>{Outcome::OtherFailure, Outcome::OtherFailure} << 0 << false;
        QTest::addRow("other failure keeps the loss")
            << QList<Outcome>{Outcome::SocketFailure, Outcome::OtherFailure} << 0 << true;
        QTest::addRow("back, lost, back")
            << QList<Outcome>{Outcome::SocketFailure, Outcome::Resolved, Outcome::SocketFailure, Outcome::Resolved} << 2
            << false;
    }

    void recoveryFollowsOnlyALoss()
    {
        QFETCH(QList<Outcome>, script);
        QFETCH(int, recoveries);
        QFETCH(bool, lostAtEnd);
        auto probe = std::make_unique<ScriptedProbe>();
        ScriptedProbe *p = probe.get();
        p->script = script;
        const qsizetype steps = script.size();
        ConnectivityWatch watch(std::move(probe), 5ms);
        QSignalSpy recovered(&watch, &ConnectivityWatch::recovered);
        // The watch stops with the script's last answer, so no later probe
        // (which resolves) can change the end state.
        p->whenDone = [&watch] { watch.stop(); };
        watch.start();
        QTRY_VERIFY(!watch.isRunning());
        // Equal counts show that the whole script was used and that no probe began after stop().
        QCOMPARE(p->probes, steps);
        QCOMPARE(recovered.size(), recoveries);
        QCOMPARE(watch.networkLost(), lostAtEnd);
    }

    void startClearsAnEarlierLoss()
    {
        auto probe = std::make_unique<ScriptedProbe>();
        ScriptedProbe *p = probe.get();
        p->script = {Outcome::SocketFailure};
        ConnectivityWatch watch(std::move(probe), 5ms);
        QSignalSpy recovered(&watch, &ConnectivityWatch::recovered);
        p->whenDone = [&watch] { watch.stop(); };
        watch.start();
        QTRY_VERIFY(!watch.isRunning());
        QVERIFY(watch.networkLost());
        watch.start();
        QVERIFY(watch.isRunning());
        // No event loop runs between start() and this check, so the loss has to be gone by the
        // time start() returns.
        QVERIFY(!watch.networkLost());
        // A resolving probe after the fresh start is no recovery.
        const int before = p->probes;
        QTRY_VERIFY(p->probes > before);
        // The emptied script no longer calls whenDone, so the test has to stop the watch itself.
        watch.stop();
        QCOMPARE(recovered.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectivityWatch)
#include "tst_connectivity_watch.moc"
