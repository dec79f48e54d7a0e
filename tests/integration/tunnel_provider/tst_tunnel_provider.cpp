// SPDX-License-Identifier: MIT
// The tunnel holder against the scriptable fake core, loaded for real.
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/core/WorkerThreads.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectVerifier.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "support/AwaitTask.h"
#include "support/CoreCallDrain.h"
#include "support/FakeCore.h"
#include "support/FakeHostPlatform.h"
#include "util/SharedOperation.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Verification that answers only when the test says so.
class ManualVerifier : public ConnectVerifier {
public:
    // Handed straight to the provider as the answer to whether a connect needs verification.
    bool required = true;
    int asked = 0;
    QString reason;
    // Holds authenticateForConnect until finish() is called. A gate finished beforehand lets the
    // verification go through without a pause, as refusedVerificationIsAnError does.
    SharedOperation gate;
    // Read only after the gate opens, so a test may still change it while the verification is
    // waiting.
    bool answer = true;

    bool requireBiometricOnConnect() const override { return required; }
    // Count and reason are recorded before the coroutine suspends, so a test can check them while
    // the connect is still held at the gate.
    QCoro::Task<bool> authenticateForConnect(QString why) override
    {
        ++asked;
        reason = why;
        co_await gate.wait();
        co_return answer;
    }
};

// Connectivity check that answers immediately with a scripted outcome and counts how often it was
// asked. The count lets tests see both that the watch is running and that it has ended.
class ScriptedProbe : public ConnectivityProbe {
public:
    // Read afresh on each probe, so a change made in the middle of a test takes effect from the
    // next probe on.
    Outcome next = Outcome::Resolved;
    int probes = 0;
    QCoro::Task<Outcome> probe() override
    {
        ++probes;
        co_return next;
    }
};

// Sets only the server and the SNI; the other fields keep the defaults of TunnelConfig. Tests that
// need a PSK, a transport or a DNS server set it on the returned copy.
TunnelConfig config(const QString &server, const QString &sni = QStringLiteral("sni.example"))
{
    TunnelConfig c;
    c.server = server;
    c.sni = sni;
    return c;
}

// Builds the text that loadConfig reads from the "saved_configs" key: one compact JSON array with
// an entry per configuration, in list order. That order matters, because the active index and the
// latencies refer to positions.
QString savedConfigsText(const QList<TunnelConfig> &list)
{
    QJsonArray array;
    for (const auto &c : list)
        array.append(c.toMap());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Raw answer of HalvexGetStats for a healthy tunnel. The byte counts are the same in both samples,
// so switching between them changes the connection state but not the traffic.
const char *kConnectedSample =
    R"({"bytes_up":100,"bytes_down":2048,"connected":true,"conn_state":"connected","active_streams":1,"connection_count":1,"kill_switch":false,"uptime_seconds":1})";
// Here "connected" is still true and only "conn_state" differs. The tests expect
// TunnelState::Connecting from it, so the state has to follow "conn_state" and not the flag.
const char *kReconnectingSample = R"({"bytes_up":100,"bytes_down":2048,"connected":true,"conn_state":"reconnecting"})";

} // namespace

// Drives a real TunnelProvider and HalvexBridge over the fake core library. A test usually fills
// the preferences, loads, scripts core answers by exported function name, runs an operation, and
// then compares the provider's state with the recorded core calls and the stored preferences. The
// library wrapper lives as long as the class; bridge, store, host and provider are rebuilt for
// each test.
class TestTunnelProvider : public QObject {
    Q_OBJECT

    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), QStringLiteral("/nonexistent")};
    FakeCore m_core;
    std::unique_ptr<HalvexBridge> m_bridge;
    std::unique_ptr<MemoryPreferencesStore> m_prefs;
    std::unique_ptr<FakeHostPlatform> m_host;
    std::unique_ptr<TunnelProvider> m_tunnel;
    // Not owned: it points into the provider made last. makeTunnel replaces it, so a copy kept
    // across that call would dangle.
    ScriptedProbe *m_probe = nullptr;
    // The time the provider sees, read through a lambda on each call. A test moves the clock by
    // assigning here, without waiting.
    QDateTime m_now;

    // Periods short enough that a few samples or probes fit into a wait of 50 ms. Watched and
    // unwatched statistics share the same 10 ms, so tests that register no watcher still get
    // samples quickly.
    TunnelProvider::Timing fastTiming()
    {
        TunnelProvider::Timing t;
        // Must stay above the 100 ms start delay of twoQuickConnectsMakeOneCoreStart, or that
        // connect would time out. The timeout texts report this limit as "1s".
        t.connectLimit = 300ms;
        t.statsPeriod = 10ms;
        t.unwatchedStatsPeriod = 10ms;
        t.connectivityPeriod = 10ms;
        t.firstPingDelay = 1h; // pings are started by hand where a test wants them
        t.pingLimit = 200ms;
        return t;
    }

    // The raw probe pointer is taken before the move, since the unique_ptr is null afterwards.
    // Bridge, store and host must exist already. Calling this again in a test replaces the
    // provider but keeps the preferences, which is how a restart of the client is imitated.
    void makeTunnel(TunnelProvider::Timing timing)
    {
        auto probe = std::make_unique<ScriptedProbe>();
        m_probe = probe.get();
        m_tunnel = std::make_unique<TunnelProvider>(
            *m_bridge, *m_prefs, *m_host, std::move(probe), [this] { return m_now; }, timing);
    }

    void load() { AwaitTask::run(m_tunnel->loadConfig()); }

    // Writes the list and then loads, so other keys that loading reads, such as
    // "favorite_configs", "active_config_index" or "auto_connect", have to be set before this
    // call.
    void loadWith(const QList<TunnelConfig> &list)
    {
        m_prefs->setString("saved_configs", savedConfigsText(list));
        load();
    }

private slots:
    void init()
    {
        // Clears the answers and call counts left by the previous test before anything new can
        // call the core.
        m_core.reset();
        m_bridge = std::make_unique<HalvexBridge>(m_ffi);
        m_prefs = std::make_unique<MemoryPreferencesStore>();
        m_host = std::make_unique<FakeHostPlatform>();
        // A fixed start time lets tests compare connectedSince() exactly.
        m_now = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
        makeTunnel(fastTiming());
    }

    // The provider goes first so that it can begin no further core calls. The drain then waits for
    // calls still running in workers, such as a start or a ping that outlived its limit, which
    // would otherwise be counted in the next test.
    void cleanup()
    {
        m_tunnel.reset();
        QVERIFY(drainCoreCalls());
    }

    // ---- connection state machine ----

    void noConfigurationGivesNoServerSelected()
    {
        load();
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        QCOMPARE(m_tunnel->lastErrorText(), QStringLiteral("No server selected"));
        QCOMPARE(m_tunnel->lastErrorValue().code(), TunnelErrorCode::NoServerSelected);
        // Adds up both start functions, so the check holds whichever mode is the default: the
        // connect ended before it reached the core.
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN") + m_core.callCount("HalvexStartTunnel"), 0);
    }

    // A second connect during a running attempt joins it instead of starting another: both tasks
    // complete, yet the core sees one start.
    void twoQuickConnectsMakeOneCoreStart()
    {
        loadWith({config("a.example:443")});
        // Keeps the first start unanswered for 100 ms, long enough for the second connect to
        // arrive in the middle of it.
        m_core.setDelayMs("HalvexStartDesktopVPN", 100);
        int completed = 0;
        QCoro::connect(m_tunnel->connectTunnel(), this, [&] { ++completed; });
        QCoro::connect(m_tunnel->connectTunnel(), this, [&] { ++completed; });
        QTRY_COMPARE_WITH_TIMEOUT(completed, 2, 3000);
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 1);
        QCOMPARE(m_tunnel->state(), TunnelState::Connected);
        QCOMPARE(m_tunnel->connectedSince(), m_now);
        // The kill switch is applied once the tunnel is up.
        QCOMPARE(m_core.lastArgs("HalvexSetKillSwitch"), QStringList{"0"});
    }

    // Checks the JSON text that is the first argument of the core's start call. Settings from the
    // provider and rules from the split tunnel provider must end up in the same object.
    void connectSendsSettingsAndSplitRules()
    {
        loadWith({config("a.example:443")});
        // Works on the same store as the tunnel provider. One excluded domain is enough to make
        // the sent mode "exclude" with that domain in the list.
        SplitTunnelProvider split(*m_prefs);
        split.loadRules();
        split.addExcludedDomain("bank.example");
        m_tunnel->setSplitTunnelProvider(&split);
        m_tunnel->setDisableIPv6(false);
        m_tunnel->setTlsFingerprintOverride("firefox_120");
        AwaitTask::run(m_tunnel->connectTunnel());
        const QJsonObject sent =
            QJsonDocument::fromJson(m_core.lastArgs("HalvexStartDesktopVPN").first().toUtf8()).object();
        QCOMPARE(sent.value("server").toString(), QStringLiteral("a.example:443"));
        QCOMPARE(sent.value("disable_ipv6").toBool(), false);
        QCOMPARE(sent.value("tls_fingerprint_override").toString(), QStringLiteral("firefox_120"));
        QCOMPARE(sent.value("split_tunnel_mode").toString(), QStringLiteral("exclude"));
        QCOMPARE(sent.value("split_tunnel_domains").toArray(), QJsonArray{"bank.example"});
    }

    void proxyModeUsesStartTunnel()
    {
        loadWith({config("a.example:443")});
        m_tunnel->setDesktopVpnEnabled(false);
        // The choice is stored by the setter itself, before any connect takes place.
        QCOMPARE(m_prefs->boolean("desktop_vpn"), std::optional<bool>(false));
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_core.callCount("HalvexStartTunnel"), 1);
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 0);
    }

    // A text returned by the core's start is the error message. It must appear unchanged in the
    // provider's error and in the report, together with the server and SNI of the attempt.
    void coreErrorIsKeptAndReported()
    {
        loadWith({config("a.example:443", "front.example")});
        QStringList reports;
        m_tunnel->setErrorReporter(
            [&](const QString &msg, const std::optional<QString> &server, const std::optional<QString> &sni) {
                reports << msg << server.value_or("<none>") << sni.value_or("<none>");
            });
        m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        QCOMPARE(m_tunnel->lastErrorText(), QStringLiteral("handshake failed"));
        QCOMPARE(m_tunnel->lastErrorValue().code(), TunnelErrorCode::CoreRejected);
        QCOMPARE(reports, (QStringList{"handshake failed", "a.example:443", "front.example"}));
    }

    // A start that answers after the limit: the attempt ends at the limit,
    // and a late success is stopped at once instead of leaving a tunnel the
    // client no longer knows of (the core refuses new starts while one runs).
    void lateStartSuccessIsStopped_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("expected");
        // The expected text names the start function of the chosen mode. The limit in fastTiming
        // is 300 ms, but the message counts in whole seconds and says 1s.
        QTest::newRow("desktop") << true << "TIMEOUT: startDesktopVPN did not return in 1s";
        QTest::newRow("proxy") << false << "TIMEOUT: startTunnel did not return in 1s";
    }

    void lateStartSuccessIsStopped()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, expected);
        const char *start = desktop ? "HalvexStartDesktopVPN" : "HalvexStartTunnel";
        loadWith({config("a.example:443")});
        m_tunnel->setDesktopVpnEnabled(desktop);
        // A connected sample is ready in case anything polls, so the later count of zero polls
        // means that the late answer did not start the statistics.
        m_core.setResult("HalvexGetStats", kConnectedSample);
        // The call stays blocked inside the core until release(), which puts the answer after the
        // 300 ms limit however fast the machine is.
        m_core.hold(start);
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        QCOMPARE(m_tunnel->lastErrorText(), expected);
        QCOMPARE(m_tunnel->lastErrorValue().code(), TunnelErrorCode::StartTimedOut);
        // At the limit nothing is stopped yet, because the core has not said whether a tunnel
        // exists.
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 0);

        m_core.release(start); // the core answers "started" now
        QTRY_COMPARE(m_core.callCount("HalvexStopTunnel"), 1);
        // The attempt has already been reported as failed, so the late success must not move the
        // state. None of the steps that follow a normal connect may run either: no kill switch and
        // no statistics.
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        QCOMPARE(m_core.callCount("HalvexSetKillSwitch"), 0);
        QCOMPARE(m_core.callCount("HalvexGetStats"), 0);

        // The next connect is an ordinary one.
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Connected);
        // Two starts in total, the timed-out one and this one, while the stop count stays at 1:
        // the clean-up of the first attempt must not reach the second tunnel.
        QCOMPARE(m_core.callCount(start), 2);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 1);
    }

    // A late failure has nothing to stop.
    void lateStartFailureStopsNothing()
    {
        loadWith({config("a.example:443")});
        // The result is set before the hold, so the call that is released later answers with the
        // failure.
        m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
        m_core.hold("HalvexStartDesktopVPN");
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        m_core.release("HalvexStartDesktopVPN");
        // The late answer is posted to this thread when its worker ends; a
        // stop it caused would be another worker call.
        QVERIFY(WorkerThreads::waitUntilIdle(std::chrono::seconds(5)));
        QCoreApplication::sendPostedEvents();
        // A stop could only begin once the posted answer was handled, so the workers have to be
        // idle a second time before the count means anything.
        QVERIFY(WorkerThreads::waitUntilIdle(std::chrono::seconds(5)));
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 0);
    }

    // A disconnect asked for while a connect is still being verified does not cut it short. It
    // waits for the attempt to end and then stops the tunnel, giving exactly one start followed by
    // one stop.
    void disconnectDuringVerificationWaitsForTheAttempt()
    {
        loadWith({config("a.example:443")});
        ManualVerifier verifier;
        m_tunnel->setConnectVerifier(&verifier);
        m_tunnel->setBiometricConnectReason("Confirm to connect");
        bool connectDone = false, disconnectDone = false;
        QCoro::connect(m_tunnel->connectTunnel(), this, [&] { connectDone = true; });
        // No event loop has run yet: connectTunnel goes as far as the verifier within the call
        // itself, so the state and the reason can be checked at once.
        QCOMPARE(m_tunnel->state(), TunnelState::Connecting);
        QCOMPARE(verifier.reason, QStringLiteral("Confirm to connect"));
        QCoro::connect(m_tunnel->disconnectTunnel(), this, [&] { disconnectDone = true; });
        // Gives a disconnect that does not wait the time to finish, so that the two checks below
        // would catch it.
        QTest::qWait(30);
        QVERIFY(!disconnectDone);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 0);
        // Lets the verification succeed. The connect completes first, and the waiting disconnect
        // then takes the tunnel down.
        verifier.gate.finish();
        QTRY_VERIFY_WITH_TIMEOUT(connectDone && disconnectDone, 3000);
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 1);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 1);
        QCOMPARE(m_tunnel->state(), TunnelState::Disconnected);
    }

    void refusedVerificationIsAnError()
    {
        loadWith({config("a.example:443")});
        ManualVerifier verifier;
        verifier.answer = false;
        // The gate is open before the connect, so the refusal comes without a pause.
        verifier.gate.finish();
        m_tunnel->setConnectVerifier(&verifier);
        AwaitTask::run(m_tunnel->connectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        QCOMPARE(m_tunnel->lastErrorText(), QStringLiteral("biometric_required_canceled"));
        QCOMPARE(m_tunnel->lastErrorValue().code(), TunnelErrorCode::BiometricRequiredCanceled);
        // Verification comes before the core is asked, so a refusal leaves no start to undo.
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 0);
    }

    // A tunnel that reconnects by itself shows as Connecting and returns to Connected, but it is
    // still the same connection, so its start time must survive both changes.
    void reconnectingSampleMovesToConnectingAndBack()
    {
        loadWith({config("a.example:443")});
        AwaitTask::run(m_tunnel->connectTunnel());
        const QDateTime since = m_tunnel->connectedSince();
        // Moves the clock from 10:00:00 to 10:00:30. A start time stamped again on the way back
        // would then differ from the one noted above.
        m_now = m_now.addSecs(30);
        m_core.setResult("HalvexGetStats", kReconnectingSample);
        QTRY_COMPARE_WITH_TIMEOUT(m_tunnel->state(), TunnelState::Connecting, 1000);
        QCOMPARE(m_tunnel->connectedSince(), since);
        m_core.setResult("HalvexGetStats", kConnectedSample);
        QTRY_COMPARE_WITH_TIMEOUT(m_tunnel->state(), TunnelState::Connected, 1000);
        QCOMPARE(m_tunnel->connectedSince(), since);
        QCOMPARE(m_tunnel->bytesDown(), 2048);
    }

    // A sample every second that changes nothing but the counters wakes
    // only the counters' readers; a change of state wakes everyone.
    void steadySamplesNotifyOnlyTheCounters()
    {
        loadWith({config("a.example:443")});
        m_core.setResult("HalvexGetStats", kConnectedSample);
        AwaitTask::run(m_tunnel->connectTunnel());
        // Waits for the first sample, so the change it brings is over before the spies are
        // attached.
        QTRY_VERIFY(m_tunnel->hasStats());
        QSignalSpy changed(m_tunnel.get(), &TunnelProvider::changed);
        QSignalSpy counters(m_tunnel.get(), &TunnelProvider::statsChanged);
        // Three counter signals without a single changed() show that the samples arrive and that
        // the quiet is not just a stopped poll.
        QTRY_VERIFY(counters.count() >= 3);
        QCOMPARE(changed.count(), 0);

        m_core.setResult("HalvexGetStats", kReconnectingSample);
        QTRY_COMPARE(m_tunnel->state(), TunnelState::Connecting);
        QVERIFY(changed.count() >= 1);
    }

    // After a disconnect the counters and the start time are gone and polling has ended, so no old
    // numbers remain on show.
    void disconnectClearsStatsAndStopsTheStream()
    {
        loadWith({config("a.example:443")});
        m_core.setResult("HalvexGetStats", kConnectedSample);
        AwaitTask::run(m_tunnel->connectTunnel());
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnel->hasStats(), 1000);
        AwaitTask::run(m_tunnel->disconnectTunnel());
        QCOMPARE(m_tunnel->state(), TunnelState::Disconnected);
        QVERIFY(!m_tunnel->hasStats());
        QVERIFY(!m_tunnel->connectedSince().isValid());
        const int polls = m_core.callCount("HalvexGetStats");
        // Five times the 10 ms period, so a poll that was still running would raise the count.
        QTest::qWait(50);
        QCOMPARE(m_core.callCount("HalvexGetStats"), polls);
    }

    // A sample a second while connected is no news: its line is off unless
    // the routine logging category is switched on.
    void statisticsLinesStayOffTheConsole()
    {
        // Static because a message handler is a plain function pointer, and its lambda can capture
        // nothing. A static list outlives the test, hence the clear.
        static QStringList lines;
        lines.clear();
        struct Capture {
            QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &text) { lines.append(text); });
            // Undoes both global settings in the destructor, so they are also restored when a
            // failed check returns early from the test.
            ~Capture()
            {
                QLoggingCategory::setFilterRules(QString());
                qInstallMessageHandler(previous);
            }
        } capture;
        loadWith({config("a.example:443")});
        m_core.setResult("HalvexGetStats", kConnectedSample);
        AwaitTask::run(m_tunnel->connectTunnel());
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnel->hasStats(), 1000);
        const int polls = m_core.callCount("HalvexGetStats");
        // Waits for a further poll, so there has been more than one occasion to print a line
        // before the check for none.
        QTRY_VERIFY_WITH_TIMEOUT(m_core.callCount("HalvexGetStats") > polls, 1000);
        const auto statsLines = [] { return lines.filter(QStringLiteral("stats: connected=")).size(); };
        QCOMPARE(statsLines(), 0);
        QVERIFY(!lines.filter(QStringLiteral("connected OK")).isEmpty()); // state changes still show

        // The category is switched on while the tunnel is up, and the lines must begin with the
        // running polls, without a reconnect.
        QLoggingCategory::setFilterRules(QStringLiteral("halvex.routine.info=true"));
        QTRY_VERIFY_WITH_TIMEOUT(statsLines() > 0, 1000);
    }

    // A toggle connects from Disconnected and from Error, and disconnects from Connected. The
    // error case matters because a failed connect must be repeatable with the same button.
    void toggleFollowsState()
    {
        loadWith({config("a.example:443")});
        m_core.setResult("HalvexStartDesktopVPN", "boom");
        AwaitTask::run(m_tunnel->toggle());
        QCOMPARE(m_tunnel->state(), TunnelState::Error);
        m_core.setResult("HalvexStartDesktopVPN", "");
        AwaitTask::run(m_tunnel->toggle()); // from error: a new connect
        QCOMPARE(m_tunnel->state(), TunnelState::Connected);
        AwaitTask::run(m_tunnel->toggle());
        QCOMPARE(m_tunnel->state(), TunnelState::Disconnected);
    }

    // Coming to the foreground leaves a healthy tunnel alone. If the tunnel is in Connecting, it
    // triggers a network recovery and a restart: one stop and a second start.
    void foregroundRecoversOnlyWhileConnecting()
    {
        loadWith({config("a.example:443")});
        SystemEventService events([this] { return m_now; }, {1h, 30s});
        m_tunnel->bindSystemEvents(events);
        AwaitTask::run(m_tunnel->connectTunnel());
        events.handleHostMethod("didBecomeActive");
        // The absence of a call can only be seen by waiting, here for 50 ms.
        QTest::qWait(50);
        QCOMPARE(m_core.callCount("HalvexRecoverNetworking"), 0);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 0);

        m_core.setResult("HalvexGetStats", kReconnectingSample);
        QTRY_COMPARE_WITH_TIMEOUT(m_tunnel->state(), TunnelState::Connecting, 1000);
        // Takes the reconnecting sample away before the recovery; otherwise the polls after the
        // new start would push the state back to Connecting.
        m_core.setResult("HalvexGetStats", "{}");
        events.handleHostMethod("didBecomeActive");
        QTRY_COMPARE_WITH_TIMEOUT(m_core.callCount("HalvexStartDesktopVPN"), 2, 2000);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 1);
        QCOMPARE(m_core.callCount("HalvexRecoverNetworking"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_tunnel->state(), TunnelState::Connected, 1000);
    }

    // Only one recovery runs at a time. A wake that arrives during it is dropped, not queued, and
    // a wake after it has ended works again.
    void overlappingWakesAreIgnored()
    {
        loadWith({config("a.example:443")});
        SystemEventService events([this] { return m_now; }, {1h, 30s});
        m_tunnel->bindSystemEvents(events);
        // Keeps the first recovery busy for 150 ms, so the second wake falls inside it.
        m_core.setDelayMs("HalvexRecoverNetworking", 150);
        events.handleHostMethod("wake");
        events.handleHostMethod("wake");
        QTRY_COMPARE_WITH_TIMEOUT(m_core.callCount("HalvexRecoverNetworking"), 1, 1000);
        // Longer than the 150 ms of the first recovery, so a second one that had merely been
        // queued would have been counted by now.
        QTest::qWait(250);
        QCOMPARE(m_core.callCount("HalvexRecoverNetworking"), 1);
        events.handleHostMethod("wake"); // the first recovery has ended
        QTRY_COMPARE_WITH_TIMEOUT(m_core.callCount("HalvexRecoverNetworking"), 2, 1000);
        QCOMPARE(m_tunnel->state(), TunnelState::Disconnected); // was down: stays down
    }

    // The connectivity watch only maintains the networkLost mark. It does not touch the tunnel
    // state, and with a tunnel that is still up, even auto-connect causes no second start.
    void networkRecoveryReconnectsWithAutoConnect()
    {
        loadWith({config("a.example:443")});
        m_tunnel->setAutoConnect(true);
        AwaitTask::run(m_tunnel->connectTunnel());
        m_probe->next = ConnectivityProbe::Outcome::OtherFailure;
        // At least two probes have run with this kind of failure, so the check below does not pass
        // merely because none was made.
        QTRY_VERIFY_WITH_TIMEOUT(m_probe->probes >= 2, 1000);
        QVERIFY(!m_tunnel->networkLost()); // only socket-level failures count
        m_probe->next = ConnectivityProbe::Outcome::SocketFailure;
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnel->networkLost(), 1000);
        QCOMPARE(m_tunnel->state(), TunnelState::Connected); // never changes the state
        // Back online: the mark clears and, the tunnel being up, nothing restarts.
        QTest::ignoreMessage(QtInfoMsg, "[tunnel_provider] Network recovered, reconnecting...");
        // The expected message above is also a check: Qt Test fails the test if that line is never
        // logged.
        m_probe->next = ConnectivityProbe::Outcome::Resolved;
        QTRY_VERIFY_WITH_TIMEOUT(!m_tunnel->networkLost(), 1000);
        QTest::qWait(30);
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 1);
        // The watch ends with the connection.
        AwaitTask::run(m_tunnel->disconnectTunnel());
        const int probes = m_probe->probes;
        // With probes every 10 ms, a watch that outlived the disconnect would raise the count
        // within these 50 ms.
        QTest::qWait(50);
        QCOMPARE(m_probe->probes, probes);
    }

    // Auto-connect belongs to the launch of the client. After the user has disconnected, a second
    // call must not bring the tunnel back, so the start count stays at 1.
    void tryAutoConnectActsOnce()
    {
        // Set before the load, which is where the pending mark comes from.
        m_prefs->setBool("auto_connect", true);
        loadWith({config("a.example:443")});
        QVERIFY(m_tunnel->autoConnectPending());
        AwaitTask::run(m_tunnel->tryAutoConnect());
        QCOMPARE(m_tunnel->state(), TunnelState::Connected);
        AwaitTask::run(m_tunnel->disconnectTunnel());
        AwaitTask::run(m_tunnel->tryAutoConnect());
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), 1);
    }

    // ---- settings and saved configurations ----

    void activeIndexAtLoad_data()
    {
        // The rule in the rows: an index at or past the end falls back to 0, or to -1 when there
        // are no configurations. With 2 entries a stored 2 gives 0, with 3 entries it stays 2. A
        // stored -1 is a valid "nothing selected" and is kept.
        QTest::addColumn<int>("count");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::addRow("absent, configs") << 2 << QVariant() << 0;
        QTest::addRow("absent, empty") << 0 << QVariant() << -1;
        QTest::addRow("beyond the list") << 2 << QVariant(5) << 0;
        QTest::addRow("equal to size") << 2 << QVariant(2) << 0;
        QTest::addRow("beyond, empty") << 0 << QVariant(3) << -1;
        QTest::addRow("valid") << 3 << QVariant(2) << 2;
        QTest::addRow("negative stays") << 2 << QVariant(-1) << -1;
    }

    void activeIndexAtLoad()
    {
        QFETCH(int, count);
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QList<TunnelConfig> list;
        for (int i = 0; i < count; ++i)
            list << config(QStringLiteral("s%1.example:443").arg(i));
        // An invalid QVariant stands for a key that was never stored, which is a different case
        // from a stored 0 or -1.
        if (stored.isValid())
            m_prefs->setInt("active_config_index", stored.toInt());
        if (count > 0)
            m_prefs->setString("saved_configs", savedConfigsText(list));
        load();
        QCOMPARE(m_tunnel->activeIndex(), expected);
    }

    // One bad entry must not cost the user the others. The number as server and the bare string
    // are dropped, so "also.example" moves from position 3 to index 1, and the full original text
    // is kept under a backup key.
    void corruptSavedConfigsKeepsGoodEntriesAndTheText()
    {
        const QString text =
            QStringLiteral(R"([{"server":"good.example:443"},{"server":5},"junk",{"server":"also.example:443"}])");
        m_prefs->setString("saved_configs", text);
        load();
        QCOMPARE(m_tunnel->configs().size(), 2);
        QCOMPARE(m_tunnel->configs().at(1).server, QStringLiteral("also.example:443"));
        QCOMPARE(m_prefs->string("saved_configs_unreadable_backup"), std::optional<QString>(text));
        m_tunnel->selectConfig(1); // later saves leave the backup alone
        m_tunnel->addConfig(config("new.example:443"));
        QCOMPARE(m_prefs->string("saved_configs_unreadable_backup"), std::optional<QString>(text));
    }

    // Text that does not parse at all gives an empty list and no selection, but it is still copied
    // to the backup key before later saves can replace it.
    void notJsonSavedConfigsLoadsEmptyAndKeepsText()
    {
        m_prefs->setString("saved_configs", "{not json");
        load();
        QVERIFY(m_tunnel->configs().isEmpty());
        QCOMPARE(m_tunnel->activeIndex(), -1);
        QCOMPARE(m_prefs->string("saved_configs_unreadable_backup"), std::optional<QString>("{not json"));
    }

    // Older settings kept a single server in separate keys. Loading turns them into one
    // configuration, fills what is missing, here the listen address and the SNI, with defaults,
    // selects it, and writes it back in the list form.
    void migratesOldSingleServerSettings()
    {
        m_prefs->setString("server", "old.example:8443");
        m_prefs->setString("psk", "k");
        m_prefs->setInt("rotation_threshold_kb", 32);
        load();
        QCOMPARE(m_tunnel->configs().size(), 1);
        const TunnelConfig c = m_tunnel->configs().first();
        QCOMPARE(c.server, QStringLiteral("old.example:8443"));
        QCOMPARE(c.listen, QStringLiteral("127.0.0.1:1080"));
        QCOMPARE(c.rotationThresholdKb, 32);
        QCOMPARE(c.sni, TunnelConfig::defaultSni());
        QCOMPARE(m_tunnel->activeIndex(), 0);
        QVERIFY(m_prefs->string("saved_configs")->contains("old.example:8443"));
        QCOMPARE(m_prefs->integer("active_config_index"), std::optional<qint64>(0));
    }

    void dnsMigrationAdoptsConfigurationDns_data()
    {
        QTest::addColumn<QString>("configDns");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("stored");
        // Only a DNS server that differs from the default is taken over and stored as the global
        // setting. The default itself, or a configuration without one, leaves the key absent, and
        // the getter then answers with the default.
        QTest::addRow("custom") << "9.9.9.9:53"
                                << "9.9.9.9:53" << true;
        QTest::addRow("default") << "1.1.1.1:53"
                                 << "1.1.1.1:53" << false;
        QTest::addRow("empty") << ""
                               << "1.1.1.1:53" << false;
    }

    void dnsMigrationAdoptsConfigurationDns()
    {
        QFETCH(QString, configDns);
        QFETCH(QString, expected);
        QFETCH(bool, stored);
        TunnelConfig c = config("a.example:443");
        c.dnsUpstream = configDns;
        loadWith({c});
        QCOMPARE(m_tunnel->dnsUpstream(), expected);
        QCOMPARE(m_prefs->contains("dns_upstream"), stored);
    }

    // A sync replaces the managed entries and leaves the user's own alone. The selection follows
    // the server, not the position: m2 is selected at index 2, m1 then disappears, and m2 must
    // still be selected at index 1.
    void syncKeepsSelectionWhenServerStays()
    {
        loadWith({config("user.example:443"), config("m1.example:443"), config("m2.example:443")});
        // The entries m1 and m2 were loaded as ordinary ones. This first sync makes them managed,
        // which is why the next one may remove m1.
        m_tunnel->syncManagedConfigs({config("m1.example:443"), config("m2.example:443")});
        m_tunnel->selectConfig(2); // m2
        m_tunnel->syncManagedConfigs({config("m2.example:443"), config("m3.example:443")});
        QCOMPARE(m_tunnel->configs().at(m_tunnel->activeIndex()).server, QStringLiteral("m2.example:443"));
        QStringList servers;
        for (const auto &c : m_tunnel->configs())
            servers << c.server;
        QCOMPARE(servers, (QStringList{"user.example:443", "m2.example:443", "m3.example:443"}));
        QVERIFY(m_tunnel->isManaged("m3.example:443"));
        QVERIFY(!m_tunnel->isManaged("user.example:443"));
    }

    // When the selected server is no longer delivered, the selection falls back to the first
    // entry, and to -1 once the list is empty.
    void syncSelectsFirstWhenSelectedServerGoes()
    {
        loadWith({config("m1.example:443")});
        m_tunnel->syncManagedConfigs({config("m1.example:443"), config("m2.example:443")});
        m_tunnel->selectConfig(1);
        m_tunnel->syncManagedConfigs({config("m3.example:443")});
        QCOMPARE(m_tunnel->activeIndex(), 0);
        QCOMPARE(m_tunnel->configs().size(), 1);
        m_tunnel->syncManagedConfigs({});
        QCOMPARE(m_tunnel->activeIndex(), -1);
    }

    // Entries are matched by server. A delivered one takes the place of an imported one with the
    // same address, so the list stays at 2 and carries the delivered PSK. It then counts as
    // managed, and withdrawing it removes it without bringing the imported one back.
    void deliveredNodeReplacesImportedOneThenRemovesIt()
    {
        TunnelConfig imported = config("shared.example:443");
        imported.psk = QStringLiteral("imported");
        loadWith({config("mine.example:443"), imported});
        TunnelConfig delivered = config("shared.example:443");
        delivered.psk = QStringLiteral("delivered");
        m_tunnel->syncManagedConfigs({delivered});
        QCOMPARE(m_tunnel->configs().size(), 2);
        QCOMPARE(m_tunnel->configs().at(1).psk, QStringLiteral("delivered"));
        QVERIFY(m_tunnel->isManaged("shared.example:443"));
        m_tunnel->syncManagedConfigs({});
        QCOMPARE(m_tunnel->configs().size(), 1);
        QCOMPARE(m_tunnel->configs().first().server, QStringLiteral("mine.example:443"));
        // The fallback is deliberately not empty: the check passes only if the key exists and
        // holds an empty list, not if it is absent.
        const QStringList stored = m_prefs->stringList("managed_config_keys").value_or(QStringList{"x"});
        QVERIFY(stored.isEmpty());
    }

    // Favourites are sorted to the front at load, and whatever refers to positions has to move
    // along. The stored index 2 means "c" in the saved order, and after the sort "c" is at 0, so
    // the active index becomes 0.
    void favouritesMoveSelectionAndLatencies()
    {
        m_prefs->setStringList("favorite_configs", {"c.example:443"});
        m_prefs->setInt("active_config_index", 2);
        loadWith({config("a.example:443"), config("b.example:443"), config("c.example:443")});
        QCOMPARE(m_tunnel->configs().first().server, QStringLiteral("c.example:443"));
        QCOMPARE(m_tunnel->activeIndex(), 0);
        m_core.setResult("HalvexTestConnection", R"({"latency_ms":33})");
        AwaitTask::run(m_tunnel->pingAllServers());
        QCOMPARE(m_tunnel->latencies().value(0), 33);
        // A sync keeps favourites in front and carries latencies by server.
        m_tunnel->syncManagedConfigs({config("d.example:443")});
        QCOMPARE(m_tunnel->configs().first().server, QStringLiteral("c.example:443"));
        QCOMPARE(m_tunnel->latencies().value(0), 33);
    }

    // A ping that fails or exceeds its limit is recorded as -1, so it can be told from a real
    // latency.
    void pingFailuresBecomeMinusOne()
    {
        TunnelConfig obfs = config("b.example:443");
        // With this transport and a PSK the provider pings through HalvexTestConnectionFull, while
        // the plain entries use HalvexTestConnection. In the first round that gives -1 for index 0
        // and 12 for index 1.
        obfs.transport = QStringLiteral("obfs");
        obfs.psk = QStringLiteral("k");
        loadWith({config("a.example:443"), obfs, config("c.example:443")});
        m_core.setResult("HalvexTestConnection", R"({"error":"refused"})");
        m_core.setResult("HalvexTestConnectionFull", R"({"latency_ms":12})");
        AwaitTask::run(m_tunnel->pingAllServers());
        QCOMPARE(m_tunnel->latencies().value(0), -1);
        QCOMPARE(m_tunnel->latencies().value(1), 12);
        m_core.setDelayMs("HalvexTestConnection", 500); // beyond the shortened limit
        AwaitTask::run(m_tunnel->pingAllServers());
        QCOMPARE(m_tunnel->latencies().value(2), -1);
    }

    // Removes what belongs to the account, meaning the servers, the selection, the favourites and
    // the managed list, from memory and from the store. General settings such as the IPv6 switch
    // stay.
    void resetAccountStateKeepsSettings()
    {
        m_prefs->setStringList("favorite_configs", {"a.example:443"});
        loadWith({config("a.example:443")});
        m_tunnel->setDisableIPv6(false);
        m_tunnel->resetAccountState();
        QVERIFY(m_tunnel->configs().isEmpty());
        QCOMPARE(m_tunnel->activeIndex(), -1);
        for (const char *key : {"saved_configs", "active_config_index", "favorite_configs", "managed_config_keys"})
            QVERIFY2(!m_prefs->contains(key), key);
        QCOMPARE(m_prefs->boolean("disable_ipv6"), std::optional<bool>(false));
    }

    // Clearing the override deletes its key instead of storing a blank value.
    void fingerprintOverrideEmptyRemovesKey()
    {
        load();
        m_tunnel->setTlsFingerprintOverride("chrome_120");
        QCOMPARE(m_prefs->string("tls_fingerprint_override"), std::optional<QString>("chrome_120"));
        m_tunnel->setTlsFingerprintOverride("");
        QVERIFY(!m_prefs->contains("tls_fingerprint_override"));
        // A second provider over the same store shows what a restarted client would load.
        makeTunnel(fastTiming());
        load();
        QCOMPARE(m_tunnel->tlsFingerprintOverride(), QString());
    }

    // Both setters store their value in any case but reach the core only while a tunnel is up. A
    // value set earlier must not cause a core call of its own.
    void killSwitchAndDnsApplyToConnectedTunnel()
    {
        loadWith({config("a.example:443")});
        AwaitTask::run(m_tunnel->setDnsUpstream("8.8.8.8:53"));
        QCOMPARE(m_core.callCount("HalvexSetDNSUpstream"), 0); // not connected
        AwaitTask::run(m_tunnel->connectTunnel());
        AwaitTask::run(m_tunnel->setKillSwitch(true));
        AwaitTask::run(m_tunnel->setDnsUpstream("9.9.9.9:53"));
        // The connect has already sent "0" for the kill switch; the last call must be the "1" from
        // the setter.
        QCOMPARE(m_core.lastArgs("HalvexSetKillSwitch"), QStringList{"1"});
        QCOMPARE(m_core.lastArgs("HalvexSetDNSUpstream"), QStringList{"9.9.9.9:53"});
        QCOMPARE(m_prefs->boolean("kill_switch"), std::optional<bool>(true));
    }

    // The statistics come at the fast period only while something shows the
    // counters; a screen that starts watching gets a sample at once.
    void statisticsFollowTheirWatchers()
    {
        auto timing = fastTiming();
        // With an hour between unwatched samples, the extra samples counted below can only come
        // from the calls under test.
        timing.unwatchedStatsPeriod = 1h;
        makeTunnel(timing);
        loadWith({config("a.example:443")});
        m_core.setResult("HalvexGetStats", kConnectedSample);
        AwaitTask::run(m_tunnel->connectTunnel());
        // A period above zero shows that polling has been set up, so the comparison that follows
        // does not read it too early.
        QTRY_VERIFY(m_tunnel->statsPeriod() > 0ms);
        QCOMPARE(m_tunnel->statsPeriod(), std::chrono::milliseconds(1h));

        // Held by pointer because it has to be destroyed in the middle of the test, unlike the
        // second watcher.
        auto first = std::make_unique<QObject>();
        QObject second;
        const int before = m_core.callCount("HalvexGetStats");
        m_tunnel->setCountersWatched(first.get(), true);
        // Checked without running the event loop: the sample is taken inside setCountersWatched,
        // so a screen has numbers as soon as it registers.
        QCOMPARE(m_core.callCount("HalvexGetStats"), before + 1);
        QVERIFY(m_tunnel->hasStats());
        QCOMPARE(m_tunnel->statsPeriod(), timing.statsPeriod);
        m_tunnel->setCountersWatched(&second, true);
        m_tunnel->setCountersWatched(&second, false);
        // Watchers are tracked one by one. The second leaving must not slow the statistics down
        // while the first is still there.
        QCOMPARE(m_tunnel->statsPeriod(), timing.statsPeriod);
        // A watcher that goes away without saying so stops counting.
        first.reset();
        QCOMPARE(m_tunnel->statsPeriod(), std::chrono::milliseconds(1h));
        QVERIFY(!m_tunnel->countersWatched());

        // A reader that cannot wait takes a sample of now.
        const int beforeRefresh = m_core.callCount("HalvexGetStats");
        m_tunnel->refreshStats();
        QCOMPARE(m_core.callCount("HalvexGetStats"), beforeRefresh + 1);
    }

    // The setting follows what the core could really do. On an error the flag stays off, nothing
    // is stored, and the core's text becomes the last error; a later successful attempt sets both
    // flag and preference.
    void autostartRollsBackOnCoreError()
    {
        load();
        m_core.setResult("HalvexInstallAutostart", "access denied");
        AwaitTask::run(m_tunnel->setAutostart(true));
        QVERIFY(!m_tunnel->autostart());
        QCOMPARE(m_tunnel->lastErrorText(), QStringLiteral("access denied"));
        QCOMPARE(m_tunnel->lastErrorValue().code(), TunnelErrorCode::AutostartRejected);
        QVERIFY(!m_prefs->contains("autostart"));
        m_core.setResult("HalvexInstallAutostart", "");
        AwaitTask::run(m_tunnel->setAutostart(true));
        QVERIFY(m_tunnel->autostart());
        QCOMPARE(m_prefs->boolean("autostart"), std::optional<bool>(true));
    }

    // The stored value may be out of date, so the core's answer overrides it: false is stored, the
    // core says installed, and the result is true.
    void coreAnswerForAutostartWinsAtLoad()
    {
        m_prefs->setBool("autostart", false);
        m_core.setResult("HalvexIsAutostartInstalled", "1");
        load();
        // The core's answer may arrive after loadConfig has finished, hence the wait instead of a
        // direct check.
        QTRY_VERIFY_WITH_TIMEOUT(m_tunnel->autostart(), 1000);
    }

    void configLabel_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("label");
        // Two configurations on one host must not look alike.
        QTest::addRow("with port") << "node.example:443"
                                   << "node.example:443";
        QTest::addRow("bare host") << "node.example"
                                   << "node.example";
        QTest::addRow("empty") << ""
                               << "";
    }

    // The label is the server text unchanged, port included, and a host without a port gets none
    // added.
    void configLabel()
    {
        QFETCH(QString, server);
        QFETCH(QString, label);
        QCOMPARE(TunnelProvider::configLabel(server), label);
    }
};

// No window system is needed, but the event loop is: timers and answers posted from worker threads
// are delivered through it.
QTEST_GUILESS_MAIN(TestTunnelProvider)
#include "tst_tunnel_provider.moc"
