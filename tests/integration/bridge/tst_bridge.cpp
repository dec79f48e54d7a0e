// SPDX-License-Identifier: MIT
// The bridge against the scriptable fake core, loaded for real at run time.
#include "BuildConfig.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "support/AwaitTask.h"
#include "support/FakeCore.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The file a library of that name is on this platform, by the platform's
// own convention.
QString libraryFile(const QString &name)
{
#if defined(Q_OS_WIN)
    // The tests that copy the fake core into a folder name the copy with this function, so the
    // result has to be the name HalvexFFI looks for there.
    return name + QStringLiteral(".dll");
#else
    // For example, "halvex_beside" becomes "libhalvex_beside.so".
    return QStringLiteral("lib") + name + QStringLiteral(".so");
#endif
}

} // namespace

// Most tests script an answer or a delay for an export through m_core, call the bridge, and then
// check the decoded result and what the core recorded: call counts, arguments and strings not yet
// freed. These share one loaded core, whose script is cleared before each test. The tests about
// finding and loading a library build a HalvexFFI of their own, because each needs a different
// name or folder.
class TestBridge : public QObject {
    Q_OBJECT

private:
    // Opened by name through the library search path (LD_LIBRARY_PATH or
    // PATH, set by the test's CMake).
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), QStringLiteral("/nonexistent")};
    // Built from m_ffi, so it has to be declared after it.
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;

private slots:
    // Runs before each test function and each data row. Call counts start again from zero, which
    // the exact counts below rely on, and no scripted result or delay carries over.
    void init() { m_core.reset(); }

    void opensByNameThroughSearchPath()
    {
        // QTest fails a test when a message announced this way does not appear, so this line is
        // itself the check that the library was loaded. The folder is left open in the pattern
        // because the search path decides it.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^\\[halvex-ffi\\] dylib loaded: .*halvex_fakecore")));
        m_ffi.init();
        QCOMPARE(m_bridge.getConnectionState(), QStringLiteral("disconnected"));
    }

    void getStats_data()
    {
        QTest::addColumn<QString>("coreText");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<qint64>("bytesDown");
        // An object without members gives no sample, although single members may be missing: "only
        // some members" below is accepted.
        QTest::addRow("empty object") << "{}" << false << 0LL;
        QTest::addRow("empty text") << "" << false << 0LL;
        QTest::addRow("array") << "[1,2]" << false << 0LL;
        QTest::addRow("not json") << "bytes" << false << 0LL;
        // One member of the wrong type rejects the whole sample, even though "connected" is valid
        // here. The text "5" is not converted to a number.
        QTest::addRow("bytes_up as text") << R"({"bytes_up":"5","connected":true})" << false << 0LL;
        QTest::addRow("fractional counter") << R"({"bytes_down":1.5})" << false << 0LL;
        QTest::addRow("connected as number") << R"({"connected":1})" << false << 0LL;
        QTest::addRow("only some members") << R"({"bytes_down":2048})" << true << 2048LL;
        QTest::addRow("full sample")
            << R"({"bytes_up":10,"bytes_down":20,"active_streams":1,"connection_count":2,"connected":true,"conn_state":"connected","kill_switch":false,"uptime_seconds":3})"
            << true << 20LL;
    }

    void getStats()
    {
        QFETCH(QString, coreText);
        QFETCH(bool, sample);
        QFETCH(qint64, bytesDown);
        m_core.setResult("HalvexGetStats", coreText.toUtf8().constData());
        const auto stats = m_bridge.getStats();
        QCOMPARE(stats.has_value(), sample);
        // Rows without a sample carry 0 only to fill the column; there is no value to compare.
        if (sample)
            QCOMPARE(stats->bytesDown, bytesDown);
    }

    // A bad sample in the middle must be skipped without ending the stream.
    void statsStreamSkipsInvalidSamplesAndGoesOn()
    {
        // Asks the core every 10 ms. The 60 ms wait below has room for several polls, and at least
        // two calls without a signal show that the first bad sample did not stop the stream.
        auto *stream = m_bridge.statsStream(this, 10ms);
        QSignalSpy spy(stream, &StatsSubscription::sample);
        m_core.setResult("HalvexGetStats", R"({"bytes_up":"oops"})");
        QTest::qWait(60);
        QCOMPARE(spy.count(), 0);
        QVERIFY(m_core.callCount("HalvexGetStats") >= 2);
        m_core.setResult("HalvexGetStats", R"({"bytes_up":7,"connected":true,"conn_state":"reconnecting"})");
        QVERIFY(spy.wait(1000));
        // The first argument of the first signal recorded, taken back out of the QVariant that
        // QSignalSpy stores it in.
        const auto stats = spy.first().first().value<TunnelStats>();
        QCOMPARE(stats.bytesUp, 7);
        QCOMPARE(stats.connState, QStringLiteral("reconnecting"));
        // Deleting the subscription is how a stream is cancelled. The count is read after that and
        // must stand still for 40 ms, time enough for several polls at the old rate.
        delete stream;
        const int calls = m_core.callCount("HalvexGetStats");
        QTest::qWait(40);
        QCOMPARE(m_core.callCount("HalvexGetStats"), calls); // cancelled: no more polling
    }

    void testConnectionDecoding_data()
    {
        QTest::addColumn<QString>("coreText");
        QTest::addColumn<int>("latency");
        // The placeholder keeps "no error" apart from an error with empty text, since a plain
        // string column cannot hold an absent value.
        QTest::addColumn<QString>("error"); // "<none>" for no error
        QTest::addRow("latency only") << R"({"latency_ms":42})" << 42 << "<none>";
        // Without a latency the result is -1, because 0 would read as an answer in no time.
        QTest::addRow("error only") << R"({"error":"refused"})" << -1 << "refused";
        QTest::addRow("empty result") << "" << -1 << "No response";
        QTest::addRow("null error") << R"({"latency_ms":5,"error":null})" << 5 << "<none>";
        // An error that is not text is turned into text and not dropped: the number 17 arrives as
        // "17".
        QTest::addRow("numeric error text form") << R"({"error":17})" << -1 << "17";
    }

    void testConnectionDecoding()
    {
        QFETCH(QString, coreText);
        QFETCH(int, latency);
        QFETCH(QString, error);
        m_core.setResult("HalvexTestConnection", coreText.toUtf8().constData());
        const ConnectionTestResult r = AwaitTask::run(m_bridge.testConnection("h:443", "sni", "chrome"));
        QCOMPARE(r.latencyMs, latency);
        QCOMPARE(r.error.value_or(QStringLiteral("<none>")), error);
    }

    void testConnectionUndecodableIsFailure_data()
    {
        QTest::addColumn<QString>("coreText");
        QTest::addRow("not json") << "garbage";
        QTest::addRow("fractional latency") << R"({"latency_ms":4.5})";
        QTest::addRow("latency as text") << R"({"latency_ms":"4"})";
        // Beyond int it must not read as 0 ms, a perfect result.
        QTest::addRow("latency beyond int") << R"({"latency_ms":97203775807})";
        QTest::addRow("array") << "[]";
    }

    void testConnectionUndecodableIsFailure()
    {
        QFETCH(QString, coreText);
        m_core.setResult("HalvexTestConnection", coreText.toUtf8().constData());
        // An answer that cannot be decoded does not throw. The caller gets an ordinary result with
        // latency -1 and an error text, the same shape as a failed connection.
        const ConnectionTestResult r = AwaitTask::run(m_bridge.testConnection("h:443", "sni", "chrome"));
        QCOMPARE(r.latencyMs, -1);
        QVERIFY(r.error && !r.error->isEmpty());
    }

    void testConnectionChoosesExport_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("psk");
        QTest::addColumn<bool>("full");
        // The full export is used only when both hold, the transport is "obfs" and a key is given.
        // The other rows each lack at least one of the two and expect the plain export.
        QTest::addRow("obfs with psk") << "obfs"
                                       << "secret" << true;
        QTest::addRow("obfs without psk") << "obfs"
                                          << "" << false;
        QTest::addRow("tls with psk") << "tls"
                                      << "secret" << false;
        QTest::addRow("defaults") << ""
                                  << "" << false;
    }

    void testConnectionChoosesExport()
    {
        QFETCH(QString, transport);
        QFETCH(QString, psk);
        QFETCH(bool, full);
        const ConnectionTestResult r =
            AwaitTask::run(m_bridge.testConnection("h:8443", "s.example", "firefox", psk, transport));
        QCOMPARE(m_core.callCount("HalvexTestConnectionFull"), full ? 1 : 0);
        QCOMPARE(m_core.callCount("HalvexTestConnection"), full ? 0 : 1);
        // Unscripted, the fake core answers 9 from the full export and 7 from the plain one, so
        // the result also shows whose answer was decoded.
        QCOMPARE(r.latencyMs, full ? 9 : 7);
        // The order differs between the two sides: the bridge takes the key before the transport,
        // while the export receives the transport before the key. Swapping them on either side
        // would still compile, as both are strings.
        if (full)
            QCOMPARE(m_core.lastArgs("HalvexTestConnectionFull"),
                     (QStringList{"h:8443", "s.example", "firefox", transport, psk}));
        else
            QCOMPARE(m_core.lastArgs("HalvexTestConnection"), (QStringList{"h:8443", "s.example", "firefox"}));
    }

    void startTunnelLogsAndReturnsCoreText()
    {
        TunnelConfig config;
        config.server = QStringLiteral("node.example:443");
        config.transport = QStringLiteral("obfs");
        config.psk = QStringLiteral("top-secret-psk");
        m_core.setResult("HalvexStartTunnel", "listen: address in use");
        // A message given as plain text has to match exactly. The line names the server and the
        // transport but not the key set above, so a log line that included the key would not
        // match.
        QTest::ignoreMessage(QtInfoMsg, "[halvex-ffi] startTunnel called with: node.example:443 transport=obfs");
        QTest::ignoreMessage(QtInfoMsg, "[halvex-ffi] startTunnel result: \"listen: address in use\"");
        // Text from the core is its error message and is returned as the value of the result; it
        // is not thrown.
        const auto result = AwaitTask::run(m_bridge.startTunnel(config));
        QCOMPARE(result.value_or(QString()), QStringLiteral("listen: address in use"));
        QCOMPARE(m_core.lastArgs("HalvexStartTunnel").first(), config.toJson());
    }

    void statusResults_data()
    {
        QTest::addColumn<QString>("coreText");
        QTest::addColumn<bool>("hasError");
        // The status exports share one convention: empty text means success and becomes an empty
        // optional, and other text is the error.
        QTest::addRow("success") << "" << false;
        QTest::addRow("error text") << "no tunnel" << true;
    }

    void statusResults()
    {
        QFETCH(QString, coreText);
        QFETCH(bool, hasError);
        const QByteArray text = coreText.toUtf8();
        // Gives the seven exports called below the same answer, so one row checks the convention
        // for all of them.
        for (const char *fn :
             {"HalvexStartDesktopVPN", "HalvexStopTunnel", "HalvexSetKillSwitch", "HalvexSetDNSUpstream",
              "HalvexInstallAutostart", "HalvexUninstallAutostart", "HalvexRefreshPolicy"})
            m_core.setResult(fn, text.constData());
        QCOMPARE(AwaitTask::run(m_bridge.startDesktopVPN(TunnelConfig{})).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.stopTunnel()).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.setKillSwitch(true)).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.setDnsUpstream("9.9.9.9:53")).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.installAutostart()).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.uninstallAutostart()).has_value(), hasError);
        QCOMPARE(AwaitTask::run(m_bridge.refreshPolicy()).has_value(), hasError);
        // The fake core records arguments as text, so a true flag appears as "1".
        QCOMPARE(m_core.lastArgs("HalvexSetKillSwitch"), QStringList{"1"});
        QCOMPARE(m_core.lastArgs("HalvexSetDNSUpstream"), QStringList{"9.9.9.9:53"});
        QCOMPARE(m_core.lastArgs("HalvexInstallAutostart"), QStringList{""});
    }

    void interfaceThreadQueries()
    {
        // The calls in this test return their values directly and not as tasks, so they need no
        // AwaitTask. The flag comes back from the core as the text "1" or "0".
        m_core.setResult("HalvexIsAutostartInstalled", "1");
        QVERIFY(m_bridge.isAutostartInstalled());
        m_core.setResult("HalvexIsAutostartInstalled", "0");
        QVERIFY(!m_bridge.isAutostartInstalled());
        m_core.setResult("HalvexGetListenAddr", "127.0.0.1:10800");
        QCOMPARE(m_bridge.getListenAddr(), QStringLiteral("127.0.0.1:10800"));
        // No result is scripted for this export, and after the reset in init() it reports success.
        QVERIFY(!(m_bridge.setPolicyCategoryEnabled("ads", false)).has_value());
        QCOMPARE(m_core.lastArgs("HalvexSetPolicyCategoryEnabled"), (QStringList{"ads", "0"}));
        m_core.setResult("HalvexClearPolicyCategoryOverride", "unknown category");
        QCOMPARE(m_bridge.clearPolicyCategoryOverride("zz").value_or(QString()), QStringLiteral("unknown category"));
        QVERIFY(!(m_bridge.setUserPolicyOverlay(true, "[]")).has_value());
        QCOMPARE(m_core.lastArgs("HalvexSetUserPolicyOverlay"), (QStringList{"1", "[]"}));
    }

    // Every string the core hands out must go back to HalvexFreeString.
    void everyReturnedStringIsFreed()
    {
        // Compared with the count at the start and not with zero, so strings that were alive
        // before this test do not matter. The calls below mix direct queries with awaited tasks,
        // and awaiting those ensures that their strings have been handed back before the second
        // count.
        const int before = m_core.liveStrings();
        m_bridge.getStats();
        m_bridge.getListenAddr();
        m_bridge.getPolicyStatus();
        AwaitTask::run(m_bridge.stopTunnel());
        AwaitTask::run(m_bridge.testConnection("a:1", "b", "c"));
        QCOMPARE(m_core.liveStrings(), before);
    }

    void nullPointerIsFailure()
    {
        // A null pointer is not the same as empty text, which means success for this export. Each
        // call reports it in its own way: stopTunnel throws, getStats has no value, getListenAddr
        // gives an empty string and startTunnel returns the problem as error text.
        m_core.setResult("HalvexStopTunnel", nullptr);
        m_core.setResult("HalvexGetStats", nullptr);
        m_core.setResult("HalvexGetListenAddr", nullptr);
        m_core.setResult("HalvexStartTunnel", nullptr);
        QVERIFY_THROWS_EXCEPTION(CoreCallError, AwaitTask::run(m_bridge.stopTunnel()));
        QVERIFY(!(m_bridge.getStats()).has_value());
        QCOMPARE(m_bridge.getListenAddr(), QString());
        // Announced twice because startTunnel writes two lines, one when called and one for the
        // failure, and each announcement covers a single message.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("startTunnel (called|EXCEPTION)"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("startTunnel (called|EXCEPTION)"));
        const auto result = AwaitTask::run(m_bridge.startTunnel(TunnelConfig{}));
        QVERIFY(result && result->contains(QStringLiteral("null pointer")));
    }

    void recoverNetworkingIgnoresCoreText()
    {
        // The same kind of text is an error for the status exports, but here the call finishes
        // normally and returns nothing. The count shows that the core was really asked.
        m_core.setResult("HalvexRecoverNetworking", "some warning");
        AwaitTask::run(m_bridge.recoverNetworking());
        QCOMPARE(m_core.callCount("HalvexRecoverNetworking"), 1);
    }

    // A blocking call on its worker must not hold up a quick UI-thread query.
    void slowWorkerCallDoesNotBlockInterfaceQuery()
    {
        m_core.setDelayMs("HalvexStopTunnel", 400);
        m_core.setResult("HalvexGetListenAddr", "127.0.0.1:1");
        bool stopFinished = false;
        // Starts the call without waiting for it. The lambda writes to a local variable, so the
        // wait at the end also keeps the test from returning before the lambda has run.
        QCoro::connect(m_bridge.stopTunnel(), this, [&] { stopFinished = true; });
        // Waits until the stop call has entered the core, so that the query below is made while
        // that call is still running.
        QTRY_COMPARE_WITH_TIMEOUT(m_core.callCount("HalvexStopTunnel"), 1, 1000);
        QCOMPARE(m_bridge.getListenAddr(), QStringLiteral("127.0.0.1:1"));
        QVERIFY(!stopFinished);
        QTRY_VERIFY_WITH_TIMEOUT(stopFinished, 2000);
    }

    // Two worker calls in flight at once each get their own thread.
    void workerCallsRunConcurrently()
    {
        m_core.setDelayMs("HalvexStopTunnel", 800);
        m_core.setDelayMs("HalvexTestConnection", 800);
        bool stopDone = false, testDone = false;
        // Both callbacks capture locals by reference, so the test must not return before they have
        // run; the last wait sees to that.
        QCoro::connect(m_bridge.stopTunnel(), this, [&] { stopDone = true; });
        QCoro::connect(m_bridge.testConnection("a:1", "b", "c"), this, [&](ConnectionTestResult) { testDone = true; });
        // Both calls are inside the core before either could have finished.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_core.callCount("HalvexStopTunnel") == 1 && m_core.callCount("HalvexTestConnection") == 1, 700);
        QVERIFY(!stopDone && !testDone);
        QTRY_VERIFY_WITH_TIMEOUT(stopDone && testDone, 3000);
    }

    void opensBesideExecutable()
    {
        QTemporaryDir dir;
        // The copy gets a name used only in this folder, so that it is found there and not through
        // the search path, where the original lies.
        QVERIFY(QFile::copy(QStringLiteral(HALVEX_FAKE_CORE_PATH),
                            dir.filePath(libraryFile(QStringLiteral("halvex_beside")))));
        HalvexFFI ffi(QStringLiteral("halvex_beside"), dir.path());
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression(QStringLiteral("^\\[halvex-ffi\\] dylib loaded: .*")
                                          + QRegularExpression::escape(libraryFile(QStringLiteral("halvex_beside")))));
        ffi.init();
        HalvexBridge bridge(ffi);
        QCOMPARE(bridge.getConnectionState(), QStringLiteral("disconnected"));
    }

#if !defined(Q_OS_WIN)
    // Guards against an installed client that cannot find its core: the
    // core sits in a folder of its own under the library folder, at a place
    // fixed relative to the executable's folder. (Windows installs it beside
    // the executable, which opensBesideExecutable covers.)
    void opensFromTheInstalledCoreFolder()
    {
        // A small installation tree: "bin" for the executable and the core folder at the place
        // that the build's relative path leads to from there.
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        // Resolves any ".." in the relative path. The checks below and the pattern for the log
        // line compare paths as text, so they need the plain form.
        const QString coreDir =
            QDir::cleanPath(bin + QLatin1Char('/') + QString::fromUtf8(BuildConfig::coreDirFromExecutable));
        // These two checks keep the test meaningful. In the same folder it would only repeat
        // opensBesideExecutable, and outside the temporary root the copy would land among other
        // files.
        QVERIFY(coreDir != bin);
        QVERIFY(coreDir.startsWith(root.path()));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(coreDir));
        const QString core = coreDir + QLatin1Char('/') + libraryFile(QStringLiteral("halvex_installed"));
        QVERIFY(QFile::copy(QStringLiteral(HALVEX_FAKE_CORE_PATH), core));
        // Only the executable's folder is passed in; HalvexFFI has to work out the core's folder
        // from it.
        HalvexFFI ffi(QStringLiteral("halvex_installed"), bin);
        // The pattern holds the complete path and ends with it, so a core loaded from any other
        // place does not match.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[halvex-ffi\\] dylib loaded: ")
                                                           + QRegularExpression::escape(core) + QLatin1Char('$')));
        ffi.init();
        HalvexBridge bridge(ffi);
        QCOMPARE(bridge.getConnectionState(), QStringLiteral("disconnected"));
    }
#endif

    void absentLibraryFailsEveryCallAsSpecified()
    {
        QTemporaryDir emptyDir;
        // Neither the folder nor the search path has a library of this name. init() logs the
        // failure and returns, and after that each call reports it in the form its callers handle.
        HalvexFFI ffi(QStringLiteral("halvex_nowhere"), emptyDir.path());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[halvex-ffi\\] dylib load FAILED: .+"));
        ffi.init();
        HalvexBridge bridge(ffi);

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("startTunnel called with"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[halvex-ffi\\] startTunnel EXCEPTION: .+"));
        // The start calls and the policy overlay below return the failure as text, so a caller
        // that shows core errors needs no separate path for an absent core.
        const auto start = AwaitTask::run(bridge.startTunnel(TunnelConfig{}));
        QVERIFY(start && !start->isEmpty());
        const auto desktop = AwaitTask::run(bridge.startDesktopVPN(TunnelConfig{}));
        QVERIFY(desktop && !desktop->isEmpty());
        QVERIFY(!(bridge.getStats()).has_value());
        QCOMPARE(bridge.getListenAddr(), QString());
        // These calls have no value that could stand for "not known", so they throw. The ones that
        // return a task throw when it is awaited, the others at the call itself.
        QVERIFY_THROWS_EXCEPTION(CoreCallError, AwaitTask::run(bridge.stopTunnel()));
        QVERIFY_THROWS_EXCEPTION(CoreCallError, bridge.getConnectionState());
        QVERIFY_THROWS_EXCEPTION(CoreCallError, bridge.isAutostartInstalled());
        QVERIFY_THROWS_EXCEPTION(CoreCallError, AwaitTask::run(bridge.setKillSwitch(true)));
        const auto overlay = bridge.setUserPolicyOverlay(false, "[]");
        QVERIFY(overlay && !overlay->isEmpty());
        const ConnectionTestResult test = AwaitTask::run(bridge.testConnection("a:1", "b", "c"));
        QCOMPARE(test.latencyMs, -1);
        QVERIFY(test.error && !test.error->isEmpty());
        // recoverNetworking logs the failure and does not pass it on, so awaiting it here must not
        // throw.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[halvex-bridge\\] recoverNetworking failed: .+"));
        AwaitTask::run(bridge.recoverNetworking());
    }

    void loadProblemNamesWhatIsMissing_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("fileContent");
        // Holds a fragment of the loader's message, as the full text also contains paths. Empty
        // means that the library itself loads.
        QTest::addColumn<QString>("libraryError");
        QTest::addColumn<QStringList>("missing");
        QTest::addRow("complete") << QStringLiteral("halvex_fakecore") << QByteArray() << QString() << QStringList();
        // This library loads but lacks two exports, so the problem consists of their names alone
        // and there is no loader error.
        QTest::addRow("lacking exports") << QStringLiteral("halvex_fakecore_partial") << QByteArray() << QString()
                                         << QStringList{QStringLiteral("HalvexGetStats"),
                                                        QStringLiteral("HalvexTestConnectionFull")};
#if defined(Q_OS_WIN)
        // The loader's own words differ between Windows versions (and Wine);
        // what every one of them says is which file it could not load.
        const QString nowhereError = libraryFile(QStringLiteral("halvex_nowhere"));
        const QString textError = libraryFile(QStringLiteral("halvex_text"));
#else
        // The wording of the Linux loader. On a system whose loader words it differently, these
        // two rows would not match.
        const QString nowhereError = QStringLiteral("cannot open shared object file");
        const QString textError = QStringLiteral("invalid ELF header");
#endif
        QTest::addRow("missing") << QStringLiteral("halvex_nowhere") << QByteArray() << nowhereError << QStringList();
        // The file exists and can be read, but its 4096 bytes are all "x", so it does not start
        // like a library. That separates this row from the missing file above.
        QTest::addRow("not a library") << QStringLiteral("halvex_text") << QByteArray(4096, 'x') << textError
                                       << QStringList();
    }

    // Guards against a core that cannot work being found out only by the
    // call that needs the missing piece: the check names it up front.
    void loadProblemNamesWhatIsMissing()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, libraryError);
        QFETCH(QStringList, missing);
        QTemporaryDir dir;
        if (!fileContent.isEmpty()) {
            // The block ends the life of the file object, which closes it and writes out its
            // buffer, before the loader opens the same path.
            QFile file(dir.filePath(libraryFile(library)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }
        HalvexFFI ffi(library, dir.path());
        const std::optional<HalvexFFI::LoadProblem> problem = ffi.loadProblem();
        // A problem is reported for either cause, a library that does not load or exports that are
        // absent; with neither, there must be no value at all.
        QCOMPARE(problem.has_value(), !libraryError.isEmpty() || !missing.isEmpty());
        if (!problem)
            return;
        // Any text contains the empty string, so the first condition proves nothing for the row
        // with lacking exports. The second requires the error to be empty exactly when an empty
        // one is expected.
        QVERIFY2(problem->libraryError.contains(libraryError)
                     && problem->libraryError.isEmpty() == libraryError.isEmpty(),
                 qPrintable(problem->libraryError));
        QCOMPARE(problem->missingExports, missing);
        // Asked again, the answer is the same: nothing was taken for found.
        QCOMPARE(ffi.loadProblem()->missingExports, missing);
    }

    void missingExportFailsOnlyThatCall()
    {
        // The folder does not exist, so the partial library is found through the search path.
        // init() is not called here, and the calls still reach the library.
        HalvexFFI ffi(QStringLiteral("halvex_fakecore_partial"), QStringLiteral("/nonexistent"));
        HalvexBridge bridge(ffi);
        QVERIFY(!(bridge.getStats()).has_value());
        // A key together with "obfs" selects the full export, which this library lacks. The error
        // names that export, so the cause can be told from a refused connection.
        const ConnectionTestResult full = AwaitTask::run(bridge.testConnection("a:1", "b", "c", "psk", "obfs"));
        QCOMPARE(full.latencyMs, -1);
        QVERIFY(full.error && full.error->contains(QStringLiteral("HalvexTestConnectionFull")));
        // The exports that exist keep working on the same binding.
        const ConnectionTestResult plain = AwaitTask::run(bridge.testConnection("a:1", "b", "c"));
        QCOMPARE(plain.latencyMs, 7);
        QCOMPARE(bridge.getConnectionState(), QStringLiteral("disconnected"));
        QVERIFY(!(bridge.getStats()).has_value()); // lookup retried, still missing
    }
};

// No window system is needed, but the application object is: its event loop delivers the results
// of worker calls and drives the stats timer.
QTEST_GUILESS_MAIN(TestBridge)
#include "tst_bridge.moc"
