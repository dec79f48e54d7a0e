// SPDX-License-Identifier: MIT
// The speed test engine over real loopback sockets against small scripted
// peers: SOCKS5 proxies that misbehave in chosen ways and measurement
// services that move an injected clock before they answer, so every rate
// and round trip is checked against recorded times, not real sleeps.
#include "support/ScriptedPeer.h"

#include "services/speedtest/ChunkReader.h"
#include "services/speedtest/ChunkStream.h"
#include "services/speedtest/SpeedTestError.h"
#include "services/speedtest/SpeedTestHistory.h"
#include "services/speedtest/SpeedTestMeasurement.h"
#include "services/speedtest/SpeedTestProgressStream.h"
#include "services/speedtest/SpeedTestService.h"
#include "services/speedtest/SpeedTestTimeout.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "support/AwaitTask.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Every run built with fakeClockParameters gets this as its wall-clock time, so a result's
// timestamp can be compared exactly. No time zone is given, so Qt takes it as local time.
const QDateTime kFinishedAt(QDate(2026, 3, 5), QTime(9, 7, 0));

// What one run has reported so far. The callbacks set up in startRun fill it while the event loop
// turns, so it is complete once closed is true.
struct RunOutcome {
    QList<SpeedTestProgress> events;
    QList<SpeedTestResult> results;
    bool closed = false;
};

// Starts a run, follows its stream and waits for its result and close.
std::shared_ptr<RunOutcome> startRun(SpeedTestService &service, const QString &listen)
{
    // Shared, because the callbacks can outlast the caller: if runToEnd gives up waiting, the run
    // is still in flight and keeps writing here. Each lambda holds its own reference, where a
    // captured stack variable would dangle.
    auto outcome = std::make_shared<RunOutcome>();
    SpeedTestService::ResultCallback onResult = [outcome](const SpeedTestResult &result) {
        outcome->results.append(result);
    };
    // The stream exists only once run returns, so the first Latency event has to wait for the
    // event loop. Tests that compare the first event depend on the connections below being made
    // before control goes back to that loop.
    SpeedTestProgressStream *stream =
        service.run(listen, QStringLiteral("edge.example.net"), QStringLiteral("edge.example.net:443"), onResult);
    QObject::connect(stream, &SpeedTestProgressStream::progress, stream,
                     [outcome](const SpeedTestProgress &event) { outcome->events.append(event); });
    QObject::connect(stream, &SpeedTestProgressStream::closed, stream, [outcome] { outcome->closed = true; });
    return outcome;
}

// Returns a copy of the outcome as it stood when the wait ended. Running out of time only warns,
// so callers must check closed or the number of results before they read results.first().
RunOutcome runToEnd(SpeedTestService &service, const QString &listen, int timeoutMs = 20000)
{
    const std::shared_ptr<RunOutcome> outcome = startRun(service, listen);
    // qWaitFor keeps the event loop turning, which the sockets and queued signals need. A plain
    // sleep here would stall the run it waits for.
    if (!QTest::qWaitFor([&] { return outcome->closed; }, timeoutMs))
        qWarning("the run did not end in time");
    return *outcome;
}

// Phase changes with repeats collapsed: latency, download, upload, done.
QList<SpeedTestPhase> phasesOf(const QList<SpeedTestProgress> &events)
{
    // Only neighbouring repeats collapse. Latency, Latency, Download gives two entries, while
    // Latency, Download, Latency gives three, so a step back to an earlier phase still shows up in
    // the comparison.
    QList<SpeedTestPhase> phases;
    for (const SpeedTestProgress &event : events) {
        if (phases.isEmpty() || phases.last() != event.phase)
            phases.append(event.phase);
    }
    return phases;
}

// Keeps the sampling windows of one phase and drops its opening event, which has zero rate and
// zero fraction. A window in which nothing arrived still has a fraction above zero, so it is kept.
QList<SpeedTestProgress> windowsOf(const QList<SpeedTestProgress> &events, SpeedTestPhase phase)
{
    QList<SpeedTestProgress> windows;
    for (const SpeedTestProgress &event : events) {
        if (event.phase == phase && event != SpeedTestProgress{phase, 0.0, 0.0})
            windows.append(event);
    }
    return windows;
}

// A success with recognisable values, put into the history before a failing run. With an entry
// already there, a failure that overwrites or clears the history is noticed as well as one that
// appends.
SpeedTestResult storedEarlier()
{
    SpeedTestResult result;
    result.timestamp = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
    result.serverLabel = QStringLiteral("earlier");
    result.serverAddress = QStringLiteral("earlier:443");
    result.sample.downloadMbps = 10;
    return result;
}

// Builds the ten bytes of a SOCKS5 CONNECT request: version, command, reserved byte, IPv4 address
// type, four address bytes and the port.
QByteArray connectRequestFor(quint16 port)
{
    // The explicit length matters: the literal holds zero bytes, and without it the text would end
    // after the first two.
    QByteArray request("\x05\x01\x00\x01\xC6\x12\x00\x01", 8);
    // The port goes high byte first, as SOCKS5 demands. Port 3 becomes 00 03, and 8080 would
    // become 1F 90.
    request.append(char(port >> 8)).append(char(port & 0xFF));
    return request;
}

// Counts what the client sent after its four-byte mode header. No connection gives -1, and a
// header still incomplete also gives a negative number, so neither can pass for an empty or a full
// upload.
qint64 payloadBytesAfterHeader(const ScriptedPeer &peer)
{
    return peer.connections().isEmpty() ? -1 : peer.connections().first()->payload.size() - 4;
}

} // namespace

// Most tests follow one path: a ScriptedPeer moves m_clock by a chosen time before it answers, the
// engine reads that same clock, and the expected rate follows from bytes and recorded time. Whole
// runs go through SpeedTestService, single phases through SpeedTestMeasurement, and the last tests
// drive ChunkReader alone. Tests also wait for the peer's open connections to reach zero, to catch
// sockets left behind.
class SpeedTestEngineTest : public QObject {
    Q_OBJECT

private slots:
    void socksFailuresFailTheRun_data();
    void socksFailuresFailTheRun();
    void invalidListenFailsTheRun_data();
    void invalidListenFailsTheRun();
    void refusedConnectionFailsWithItsText();
    void silentProxyTimesOut();

    void fullRunThroughProxy();
    void fullRunStraightToTheService();
    void cancelledStreamStillStoresTheResult();
    void runOutlivesItsService();
    void listenerUnknownWithoutCore();

    void latencyFromRecordedRoundTrips_data();
    void latencyFromRecordedRoundTrips();
    void latencyReplyTimeoutFailsThePhase();

    void downloadRateFromRecordedTimes();
    void downloadEndsAtTheDeadline();
    void downloadWaitLimitIsNotAnError();

    void uploadRateFromAcknowledgement();
    void chunkReaderHandsOverInOrder();
    void chunkReaderReportsEndAndErrors();
    void uploadWithoutAcknowledgementCountsWhatWasSent_data();
    void uploadWithoutAcknowledgementCountsWhatWasSent();

private:
    SpeedTestParameters fakeClockParameters(std::chrono::milliseconds latencyPause = 1ms) const;
    SpeedTestParameters directTo(const ScriptedPeer &latency, const ScriptedPeer &download,
                                 const ScriptedPeer &upload) const;

    // A store for one test. Stores live as long as the test object: a run
    // that a failed check left in flight still has somewhere to write.
    MemoryPreferencesStore &freshStore();

    // Shared by the peers' scripts, which advance it, and the engine, which reads it. No test sets
    // it back, so expectations must rest on differences between readings and not on absolute
    // values.
    FakeClock m_clock;
    // Held through pointers so that the references freshStore returns stay valid when the vector
    // grows and moves its elements.
    std::vector<std::unique_ptr<MemoryPreferencesStore>> m_stores;
};

MemoryPreferencesStore &SpeedTestEngineTest::freshStore()
{
    m_stores.push_back(std::make_unique<MemoryPreferencesStore>());
    return *m_stores.back();
}

// Default parameters with both clocks replaced: elapsed time comes from m_clock and the finishing
// time from kFinishedAt. The reply time-outs do not need m_clock to move, as silentProxyTimesOut
// shows with a peer that leaves it alone.
SpeedTestParameters SpeedTestEngineTest::fakeClockParameters(std::chrono::milliseconds latencyPause) const
{
    SpeedTestParameters parameters;
    parameters.clock = m_clock.function();
    parameters.wallClock = [] { return kFinishedAt; };
    parameters.latencyPause = latencyPause;
    return parameters;
}

// Points each phase at its own peer on loopback. It takes effect together with an empty listen
// text, which makes the engine skip SOCKS5. Tests of a single phase pass the same peer three
// times.
SpeedTestParameters SpeedTestEngineTest::directTo(const ScriptedPeer &latency, const ScriptedPeer &download,
                                                  const ScriptedPeer &upload) const
{
    SpeedTestParameters parameters = fakeClockParameters();
    parameters.measurementAddress = QHostAddress::LocalHost;
    parameters.latencyPort = latency.port();
    parameters.downloadPort = download.port();
    parameters.uploadPort = upload.port();
    return parameters;
}

// ---- failures ------------------------------------------------------------------------

void SpeedTestEngineTest::socksFailuresFailTheRun_data()
{
    // A script can run several times for one connection, and received keeps growing between the
    // calls. The handled counter therefore makes each answer go out once, and the length checks
    // wait until a whole request is there.
    QTest::addColumn<ScriptedPeer::Script>("script");
    QTest::addColumn<QString>("error");

    // The greeting is three bytes and offers one method, 00. The reply picks 02, which was not
    // offered. Because && stops early, handled does not count calls made while the greeting is
    // incomplete.
    QTest::addRow("greeting answered 05 02") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled++ == 0)
            c.socket->write(QByteArray("\x05\x02", 2));
    }) << "SOCKS5 no-auth not accepted";
    QTest::addRow("closed at once") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.handled++ == 0)
            c.socket->disconnectFromHost();
    }) << "SOCKS5 no-auth not accepted";
    // One byte of the two-byte reply, then the end. disconnectFromHost still sends what was
    // written, so the client really sees half a reply and not just a close.
    QTest::addRow("greeting reply cut short") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled++ == 0) {
            c.socket->write(QByteArray("\x05", 1));
            c.socket->disconnectFromHost();
        }
    }) << "SOCKS5 no-auth not accepted";
    QTest::addRow("CONNECT reply code 5") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled == 0) {
            c.handled = 1;
            c.socket->write(QByteArray("\x05\x00", 2));
        }
        // Thirteen is the 3-byte greeting plus the 10-byte CONNECT request, since received is not
        // cleared in between. The second byte of the answer is the reply code that shows up in the
        // error text.
        if (c.received.size() >= 13 && c.handled == 1) {
            c.handled = 2;
            c.socket->write(QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        }
    }) << "SOCKS5 CONNECT failed (rep=5)";
    QTest::addRow("CONNECT reply cut short") << ScriptedPeer::Script([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled == 0) {
            c.handled = 1;
            c.socket->write(QByteArray("\x05\x00", 2));
        }
        if (c.received.size() >= 13 && c.handled == 1) {
            c.handled = 2;
            // Three of the ten reply bytes, with a reply code of 0 among them. A cut-off reply
            // must not count as success even though that code says so, hence the -1 in the
            // expected text.
            c.socket->write(QByteArray("\x05\x00\x00", 3));
            c.socket->disconnectFromHost();
        }
    }) << "SOCKS5 CONNECT failed (rep=-1)";
}

// Guards against a proxy's refusal passing as a measurement, other texts
// than the fixed ones, a failure reaching the history, and a connection
// left open after the run gave up.
void SpeedTestEngineTest::socksFailuresFailTheRun()
{
    QFETCH(ScriptedPeer::Script, script);
    QFETCH(QString, error);
    ScriptedPeer proxy(script);
    MemoryPreferencesStore &store = freshStore();
    // The stored bytes are read back after seeding and compared after the run, so even a rewrite
    // of the same list in another form would fail.
    SpeedTestHistory(store).persist(storedEarlier());
    const QVariant historyBefore = store.value(SpeedTestHistory::storageKey);
    SpeedTestService service(nullptr, store, fakeClockParameters());

    const RunOutcome outcome = runToEnd(service, proxy.listen());
    QVERIFY(outcome.closed);
    QCOMPARE(outcome.results.size(), 1);
    const SpeedTestResult &result = outcome.results.first();
    QCOMPARE(result.sample.error, std::optional<QString>(error));
    // Comparing the whole sample, not just its error, makes sure no half-measured figure is left
    // in a failed result.
    QCOMPARE(result.sample, SpeedTestSample::failure(error));
    QCOMPARE(result.serverLabel, QStringLiteral("edge.example.net"));
    QCOMPARE(result.serverAddress, QStringLiteral("edge.example.net:443"));
    // The full list is compared: after the failure there is no Download, Upload or Done event, and
    // Error comes once.
    const QList<SpeedTestProgress> expectedEvents{{SpeedTestPhase::Latency, 0, 0}, {SpeedTestPhase::Error, 0, 0}};
    QCOMPARE(outcome.events, expectedEvents);
    QCOMPARE(store.value(SpeedTestHistory::storageKey), historyBefore);
    // A single connection means that the run neither retried nor went on to the next phase.
    QCOMPARE(proxy.connections().size(), 1);
    // The peer learns of the close through its own socket events, so the count reaches zero a
    // little later than the result.
    QTRY_COMPARE(proxy.openConnections(), 0);
}

void SpeedTestEngineTest::invalidListenFailsTheRun_data()
{
    // A wrong shape and a bad port have different messages, and both quote the whole text as
    // given. An empty text is not in this table because it means a direct connection, as
    // fullRunStraightToTheService shows.
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("error");
    QTest::addRow("no colon") << "127.0.0.1"
                              << R"(invalid SOCKS listen "127.0.0.1")";
    QTest::addRow("two colons") << "127.0.0.1:1080:1"
                                << R"(invalid SOCKS listen "127.0.0.1:1080:1")";
    QTest::addRow("port 0") << "127.0.0.1:0"
                            << R"(invalid SOCKS port "127.0.0.1:0")";
    QTest::addRow("port a word") << "127.0.0.1:proxy"
                                 << R"(invalid SOCKS port "127.0.0.1:proxy")";
}

// Guards against a malformed listen text connecting somewhere, or failing
// without the fixed message.
void SpeedTestEngineTest::invalidListenFailsTheRun()
{
    QFETCH(QString, listen);
    QFETCH(QString, error);
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store, fakeClockParameters());
    const RunOutcome outcome = runToEnd(service, listen);
    QCOMPARE(outcome.results.size(), 1);
    QCOMPARE(outcome.results.first().sample, SpeedTestSample::failure(error));
    QCOMPARE(outcome.events.last(), (SpeedTestProgress{SpeedTestPhase::Error, 0, 0}));
    QVERIFY(outcome.closed);
    QVERIFY(service.loadHistory().isEmpty());
    // Stricter than the line above: an empty list written under the key would also load as an
    // empty history, but here the key must not exist at all.
    QVERIFY(!store.contains(SpeedTestHistory::storageKey));
}

// Guards against a refused connection hanging until a time-out or losing
// its system text.
void SpeedTestEngineTest::refusedConnectionFailsWithItsText()
{
    // The system picks a free port for the probe, and the inner block closes the probe again.
    // After it, the number is known and nobody listens there, so connecting is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store, fakeClockParameters());
    // Real time is measured here, because the fake clock stands still when no peer moves it and
    // would show nothing of a hang.
    QElapsedTimer timer;
    timer.start();
    const RunOutcome outcome = runToEnd(service, QStringLiteral("127.0.0.1:%1").arg(closedPort));
    QCOMPARE(outcome.results.size(), 1);
    QCOMPARE(outcome.results.first().sample.error, std::optional<QString>(QStringLiteral("Connection refused")));
    QVERIFY2(timer.elapsed() < 4000, "waited for the connect time-out");
}

// Guards against a proxy that never answers the greeting stalling the run,
// and against its connection staying open.
void SpeedTestEngineTest::silentProxyTimesOut()
{
    ScriptedPeer proxy([](PeerConnection &) {});
    MemoryPreferencesStore &store = freshStore();
    SpeedTestParameters parameters = fakeClockParameters();
    // Short, to keep the test quick. The same 150 must appear in the message, which shows that the
    // text is built from the parameter and not fixed.
    parameters.greetingReplyTimeout = 150ms;
    SpeedTestService service(nullptr, store, parameters);
    const RunOutcome outcome = runToEnd(service, proxy.listen());
    QCOMPARE(outcome.results.size(), 1);
    QCOMPARE(outcome.results.first().sample.error,
             std::optional<QString>(QStringLiteral("SOCKS5 greeting reply timed out after 150 ms")));
    QTRY_COMPARE(proxy.openConnections(), 0);
}

// ---- whole runs ----------------------------------------------------------------------

// Guards against wrong SOCKS requests or mode headers, phases out of order,
// rates computed from anything but recorded times and acknowledged bytes,
// a success missing from the history, and connections left open.
void SpeedTestEngineTest::fullRunThroughProxy()
{
    // The first round trip of 50 ms is the warm-up, leaving 3 and 3: mean 3, jitter 0. The
    // download moves 1,000,000 bytes in 1 s, 8 Mbps. The upload acknowledges 80,000,000 bytes at
    // 10 s, 64 Mbps.
    ScriptedPeer proxy(measurementProxy(latencyService(&m_clock, {50ms, 3ms, 3ms}, 3),
                                        downloadService(&m_clock, 1s, 1'000'000),
                                        uploadService(&m_clock, 10s, 80'000'000)));
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store, fakeClockParameters(80ms));
    const RunOutcome outcome = runToEnd(service, proxy.listen());
    QVERIFY(outcome.closed);
    QCOMPARE(outcome.results.size(), 1);

    const SpeedTestResult &result = outcome.results.first();
    QVERIFY(!result.sample.error);
    QCOMPARE(result.sample.latencyMs, 3.0);
    QCOMPARE(result.sample.jitterMs, 0.0);
    QCOMPARE(result.sample.downloadMbps, 8.0);
    QCOMPARE(result.sample.uploadMbps, 64.0);
    // The peaks have no exact expected value: how many bytes have arrived when a window closes
    // depends on how the socket splits them.
    QVERIFY(result.sample.downloadPeakMbps > 0);
    QVERIFY(result.sample.uploadPeakMbps > 0);
    QCOMPARE(result.timestamp, kFinishedAt);
    QCOMPARE(service.loadHistory(), QList<SpeedTestResult>{result});

    const QList<SpeedTestPhase> expectedPhases{SpeedTestPhase::Latency, SpeedTestPhase::Download,
                                               SpeedTestPhase::Upload, SpeedTestPhase::Done};
    QCOMPARE(phasesOf(outcome.events), expectedPhases);
    QCOMPARE(outcome.events.first(), (SpeedTestProgress{SpeedTestPhase::Latency, 0, 0}));
    QCOMPARE(outcome.events.last(), (SpeedTestProgress{SpeedTestPhase::Done, 0, 0}));
    const QList<SpeedTestProgress> downloadWindows = windowsOf(outcome.events, SpeedTestPhase::Download);
    QCOMPARE(downloadWindows.size(), 1); // the clock moved once
    // One recorded second of an eight-second phase, 0.125. With a single window, the peak must be
    // that window's rate, which the next check uses.
    QCOMPARE(downloadWindows.first().fraction, 1000.0 / 8000.0);
    QCOMPARE(downloadWindows.first().mbps, result.sample.downloadPeakMbps);
    QVERIFY(!windowsOf(outcome.events, SpeedTestPhase::Upload).isEmpty());

    QCOMPARE(proxy.connections().size(), 3);
    // One connection per phase, in phase order: latency, download, upload. Download and upload
    // share the same mode header, so the port in the CONNECT request is what tells them apart.
    const QList<quint16> ports{3, 1, 2};
    const QList<QByteArray> headers{QByteArray("\x01\x03\x00\x00", 4), QByteArray("\x01\x08\x00\x00", 4),
                                    QByteArray("\x01\x08\x00\x00", 4)};
    for (int i = 0; i < 3; ++i) {
        const PeerConnection &connection = *proxy.connections()[i];
        QCOMPARE(connection.socksGreeting, QByteArray("\x05\x01\x00", 3));
        QCOMPARE(connection.connectRequest, connectRequestFor(ports[i]));
        QCOMPARE(connection.payload.left(4), headers[i]);
    }
    QTRY_COMPARE(proxy.openConnections(), 0);
}

// Guards against the engine needing a proxy: without a listener it goes
// straight to the measurement address.
void SpeedTestEngineTest::fullRunStraightToTheService()
{
    // After the 20 ms warm-up, 4 and 6 remain, so the mean is 5. The download gives 3,000,000
    // bytes x 8 / 2 s = 12 Mbps, the upload 25,000,000 x 8 / 10 s = 20 Mbps.
    ScriptedPeer latency(direct(latencyService(&m_clock, {20ms, 4ms, 6ms}, 3)));
    ScriptedPeer download(direct(downloadService(&m_clock, 2s, 3'000'000)));
    ScriptedPeer upload(direct(uploadService(&m_clock, 10s, 25'000'000)));
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store, directTo(latency, download, upload));
    const RunOutcome outcome = runToEnd(service, QString());

    QCOMPARE(outcome.results.size(), 1);
    const SpeedTestSample &sample = outcome.results.first().sample;
    QVERIFY(!sample.error);
    QCOMPARE(sample.latencyMs, 5.0);
    QCOMPARE(sample.jitterMs, 0.0); // a single difference
    QCOMPARE(sample.downloadMbps, 12.0);
    QCOMPARE(sample.uploadMbps, 20.0);
    for (const ScriptedPeer *peer : {&latency, &download, &upload}) {
        QCOMPARE(peer->connections().size(), 1);
        // A SOCKS5 greeting would start with 05, so the first byte is enough to tell which
        // protocol the engine spoke.
        QCOMPARE(peer->connections().first()->received.at(0), '\x01'); // a mode header, no SOCKS greeting
        QTRY_COMPARE(peer->openConnections(), 0);
    }
}

// Guards against a cancelled subscription stopping the measurement: the
// result still arrives and is still stored, but no event is delivered.
void SpeedTestEngineTest::cancelledStreamStillStoresTheResult()
{
    ScriptedPeer proxy(measurementProxy(latencyService(&m_clock, {5ms, 2ms}, 2), downloadService(&m_clock, 1s, 500'000),
                                        uploadService(&m_clock, 10s, 1'000'000)));
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store, fakeClockParameters());
    auto results = std::make_shared<QList<SpeedTestResult>>();
    SpeedTestService::ResultCallback onResult = [results](const SpeedTestResult &result) { results->append(result); };
    // QPointer turns null when the stream is deleted, which lets the test watch that without
    // touching a dead object.
    QPointer<SpeedTestProgressStream> stream =
        service.run(proxy.listen(), QStringLiteral("edge"), QStringLiteral("edge:443"), onResult);
    int delivered = 0;
    connect(stream, &SpeedTestProgressStream::progress, this, [&delivered] { ++delivered; });
    connect(stream, &SpeedTestProgressStream::closed, this, [&delivered] { ++delivered; });
    // Cancelled before the event loop has turned, so not even the opening Latency event may reach
    // the two counters above.
    stream->cancel();

    // The wait is on the result callback, because closed is not delivered after a cancel and
    // waiting for it would run into the time-out.
    QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, 20000);
    QVERIFY(!results->first().sample.error);
    QCOMPARE(service.loadHistory(), QList<SpeedTestResult>{results->first()});
    QTRY_VERIFY(stream.isNull()); // it cleans up after itself
    QCOMPARE(delivered, 0);
}

// Guards against a run that dies with the screen's service: it finishes,
// reports and stores its result anyway.
void SpeedTestEngineTest::runOutlivesItsService()
{
    ScriptedPeer proxy(measurementProxy(latencyService(&m_clock, {5ms, 2ms}, 2), downloadService(&m_clock, 1s, 500'000),
                                        uploadService(&m_clock, 10s, 1'000'000)));
    MemoryPreferencesStore &store = freshStore();
    auto service = std::make_unique<SpeedTestService>(nullptr, store, fakeClockParameters());
    auto results = std::make_shared<QList<SpeedTestResult>>();
    SpeedTestService::ResultCallback onResult = [results](const SpeedTestResult &result) { results->append(result); };
    QPointer<SpeedTestProgressStream> stream =
        service->run(proxy.listen(), QStringLiteral("edge"), QStringLiteral("edge:443"), onResult);
    // Deleting the service takes the stream with it at once, as the next check shows, while the
    // run goes on by itself. The store must therefore outlive the run and not just the service,
    // which is why freshStore keeps it in the test object.
    service.reset();
    QVERIFY(stream.isNull());

    QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, 20000);
    // 1,000,000 acknowledged bytes x 8 / 10 s = 0.8 Mbps.
    QCOMPARE(results->first().sample.uploadMbps, 0.8);
    // The service is gone, so the history is read directly from the store.
    QCOMPARE(SpeedTestHistory(store).load(), QList<SpeedTestResult>{results->first()});
    QTRY_COMPARE(proxy.openConnections(), 0);
}

// Guards against a missing core being taken for a listener.
void SpeedTestEngineTest::listenerUnknownWithoutCore()
{
    // With a null bridge the answer is an empty text, the same value that makes a run go straight
    // to the measurement address.
    MemoryPreferencesStore &store = freshStore();
    SpeedTestService service(nullptr, store);
    QCOMPARE(service.resolveSocksListen(), QString());
}

// ---- latency -------------------------------------------------------------------------

void SpeedTestEngineTest::latencyFromRecordedRoundTrips_data()
{
    // closeAfter is the number of replies after which the service hangs up, with -1 for a service
    // that stays open. A probes value of -1 skips the check on the number of probes.
    QTest::addColumn<QList<std::chrono::microseconds>>("roundTrips");
    QTest::addColumn<int>("closeAfter");
    QTest::addColumn<double>("latency");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<int>("probes");

    // The one reply is the warm-up, so nothing is left to average, and both figures must be 0
    // instead of an error or a division by zero.
    QTest::addRow("closes after the first reply") << QList<std::chrono::microseconds>{7ms} << 1 << 0.0 << 0.0 << -1;
    // The warm-up of 40 is dropped. The mean is 38 / 3 = 12.67. The steps between neighbours are 2
    // and 4, their mean is 3 and each lies 1 away from it, so the jitter is 1.
    QTest::addRow("10 12 16 after the warm-up")
        << QList<std::chrono::microseconds>{40ms, 10ms, 12ms, 16ms} << 4 << 12.0 + 2.0 / 3.0 << 1.0 << -1;
    // One slow warm-up of 100 ms and twelve rounds of 2.5 ms. If the warm-up were counted, the
    // mean would be 10 and not 2.5. The service does not hang up here, so the engine has to stop
    // after thirteen by itself.
    QList<std::chrono::microseconds> thirteen{100ms};
    for (int i = 0; i < 12; ++i)
        thirteen << 2500us;
    QTest::addRow("thirteen rounds, warm-up not counted") << thirteen << -1 << 2.5 << 0.0 << 13;
}

// Guards against the warm-up round being counted, more or fewer than
// thirteen probes, jitter computed over the wrong values, and a closed
// service failing the run instead of ending the rounds.
void SpeedTestEngineTest::latencyFromRecordedRoundTrips()
{
    QFETCH(QList<std::chrono::microseconds>, roundTrips);
    QFETCH(int, closeAfter);
    QFETCH(double, latency);
    QFETCH(double, jitter);
    QFETCH(int, probes);
    ScriptedPeer service(direct(latencyService(&m_clock, roundTrips, closeAfter)));
    SpeedTestMeasurement measurement(directTo(service, service, service));

    const LatencyMeasurement measured = AwaitTask::run(measurement.runPing(QString()));
    // The expected 38 / 3 has no exact binary form, so a tiny tolerance is allowed.
    QVERIFY2(qAbs(measured.latencyMs - latency) < 1e-9, qPrintable(QString::number(measured.latencyMs)));
    QVERIFY2(qAbs(measured.jitterMs - jitter) < 1e-9, qPrintable(QString::number(measured.jitterMs)));
    QCOMPARE(qRound(measured.latencyMs * 100) / 100.0, qRound(latency * 100) / 100.0);

    const PeerConnection &connection = *service.connections().first();
    QCOMPARE(connection.received.left(4), QByteArray("\x01\x03\x00\x00", 4));
    // Four header bytes plus eight for each probe: thirteen probes make 108 bytes. One probe more
    // or less changes the sum.
    if (probes >= 0)
        QCOMPARE(connection.received.size(), 4 + 8 * probes);
    QTRY_COMPARE(service.openConnections(), 0);
}

// Guards against a silent latency service stalling the run.
void SpeedTestEngineTest::latencyReplyTimeoutFailsThePhase()
{
    ScriptedPeer service(direct([](PeerConnection &) {}));
    SpeedTestParameters parameters = directTo(service, service, service);
    parameters.latencyReplyTimeout = 100ms;
    SpeedTestMeasurement measurement(parameters);
    // Caught by hand instead of with the throwing macro, because the message is checked too. QFAIL
    // is reached only if runPing returns normally.
    try {
        AwaitTask::run(measurement.runPing(QString()));
        QFAIL("no time-out");
    } catch (const SpeedTestTimeout &timeout) {
        QCOMPARE(timeout.message(), QStringLiteral("latency reply timed out after 100 ms"));
    }
    QTRY_COMPARE(service.openConnections(), 0);
}

// ---- download ------------------------------------------------------------------------

// Guards against rates taken from wall time instead of recorded times, and
// windows cut shorter than the minimum.
void SpeedTestEngineTest::downloadRateFromRecordedTimes()
{
    ScriptedPeer service(direct(downloadService(&m_clock, 1s, 1'000'000)));
    SpeedTestMeasurement measurement(directTo(service, service, service));
    auto windows = std::make_shared<QList<std::pair<double, double>>>();
    SpeedTestMeasurement::WindowCallback onWindow = [windows](double mbps, double fraction) {
        windows->append({mbps, fraction});
    };

    const RateMeasurement rate = AwaitTask::run(measurement.runDownload(QString(), onWindow));
    QCOMPARE(rate.averageMbps, 8.0);
    QCOMPARE(windows->size(), 1);
    QCOMPARE(windows->first().first, rate.peakMbps);
    // The upper bound is the whole body in a single one-second window: 1,000,000 bytes x 8 / 1 s =
    // 8 Mbps. A window that closes before all of it has arrived shows less.
    QVERIFY(rate.peakMbps > 0 && rate.peakMbps <= 8.0);
    QCOMPARE(windows->first().second, 0.125);
    // The whole received data is compared, not just its start: a downloading client sends its
    // header and nothing more.
    QCOMPARE(service.connections().first()->received, QByteArray("\x01\x08\x00\x00", 4));
}

// Guards against a download that outruns its 12-second deadline because the
// service keeps streaming.
void SpeedTestEngineTest::downloadEndsAtTheDeadline()
{
    // The clock jumps to 13 s, past the deadline, and the last argument keeps the service sending.
    // Without a deadline the phase would go on until the wait limit, which the real timer below
    // would notice.
    ScriptedPeer service(direct(downloadService(&m_clock, 13s, 100'000, true)));
    SpeedTestMeasurement measurement(directTo(service, service, service));
    SpeedTestMeasurement::WindowCallback ignore = [](double, double) {};
    QElapsedTimer timer;
    timer.start();
    const RateMeasurement rate = AwaitTask::run(measurement.runDownload(QString(), ignore));
    QVERIFY2(timer.elapsed() < 8000, "waited for the wait limit instead of the deadline");
    // Only the first 100,000 bytes count, spread over the 13 recorded seconds: about 0.06 Mbps.
    // What is streamed later must not raise the rate.
    QCOMPARE(rate.averageMbps, 100'000 * 8 / 1e6 / 13);
    QTRY_COMPARE(service.openConnections(), 0);
}

// Guards against a stalled download failing the run: reaching the wait limit
// ends the phase with what came.
void SpeedTestEngineTest::downloadWaitLimitIsNotAnError()
{
    ScriptedPeer service(direct([](PeerConnection &) {}));
    SpeedTestParameters parameters = directTo(service, service, service);
    // This peer does nothing, so it would not move the fake clock either. The steady clock lets
    // time pass in this phase.
    parameters.clock = &SpeedTestParameters::steadyNow;
    parameters.downloadWaitLimit = 200ms;
    SpeedTestMeasurement measurement(parameters);
    SpeedTestMeasurement::WindowCallback ignore = [](double, double) {};
    QElapsedTimer timer;
    timer.start();
    const RateMeasurement rate = AwaitTask::run(measurement.runDownload(QString(), ignore));
    // Set below the 200 ms limit to leave room for timer inaccuracy, yet high enough to show that
    // the phase really waited.
    QVERIFY(timer.elapsed() >= 150);
    QCOMPARE(rate.averageMbps, 0.0);
    QCOMPARE(rate.peakMbps, 0.0);
    QTRY_COMPARE(service.openConnections(), 0);
}

// ---- upload --------------------------------------------------------------------------

// Guards against the rate counting what the client queued instead of what
// the service acknowledged: 80,000,000 bytes at 10 s is 64 Mbps.
void SpeedTestEngineTest::uploadRateFromAcknowledgement()
{
    ScriptedPeer service(direct(uploadService(&m_clock, 10s, 80'000'000)));
    SpeedTestMeasurement measurement(directTo(service, service, service));
    auto windows = std::make_shared<QList<std::pair<double, double>>>();
    SpeedTestMeasurement::WindowCallback onWindow = [windows](double mbps, double fraction) {
        windows->append({mbps, fraction});
    };

    const RateMeasurement rate = AwaitTask::run(measurement.runUpload(QString(), onWindow));
    QCOMPARE(rate.averageMbps, 64.0);
    QVERIFY(!windows->isEmpty());
    // The last window must reach exactly 1, so that a progress display ends full.
    QCOMPARE(windows->last().second, 1.0);
    // Only the first four bytes are compared, since the upload blocks follow the header on the
    // same connection.
    QCOMPARE(service.connections().first()->received.left(4), QByteArray("\x01\x08\x00\x00", 4));
    QTRY_COMPARE(service.openConnections(), 0);
}

void SpeedTestEngineTest::uploadWithoutAcknowledgementCountsWhatWasSent_data()
{
    QTest::addColumn<bool>("closeInstead");
    QTest::addRow("no acknowledgement in time") << false;
    QTest::addRow("connection closed instead") << true;
}

// Guards against a missing acknowledgement failing the run or zeroing the
// rate: the rate is then what was sent.
void SpeedTestEngineTest::uploadWithoutAcknowledgementCountsWhatWasSent()
{
    QFETCH(bool, closeInstead);
    // The -1 stands for no acknowledgement. The service still moves the clock by 2 s, so the rate
    // is worked out over those 2 s and not over the uploadLength of 1 s set below.
    ScriptedPeer service(direct(uploadService(&m_clock, 2s, -1, closeInstead)));
    SpeedTestParameters parameters = directTo(service, service, service);
    parameters.uploadLength = 1s;
    parameters.uploadAckTimeout = 150ms;
    SpeedTestMeasurement measurement(parameters);
    SpeedTestMeasurement::WindowCallback ignore = [](double, double) {};

    const RateMeasurement rate = AwaitTask::run(measurement.runUpload(QString(), ignore));
    // Turns the rate back into blocks: Mbps x 2 s / 8 x 1e6 is bytes, then divided by the block
    // size. At 4 Mbps that would be 1,000,000 bytes. The client sends whole blocks, so the result
    // must be a whole number and at least 1.
    const double blocks = rate.averageMbps * 2 / 8 * 1e6 / SpeedTestMeasurement::uploadBlockSize;
    QVERIFY2(blocks >= 1 && qAbs(blocks - qRound(blocks)) < 1e-6, qPrintable(QString::number(blocks)));
    // Skipped when the service hangs up, because bytes still on the way are then lost and the two
    // counts need not match.
    if (!closeInstead) // everything queued reached the service
        QTRY_COMPARE(payloadBytesAfterHeader(service), qRound64(blocks) * SpeedTestMeasurement::uploadBlockSize);
    QTRY_COMPARE(service.openConnections(), 0);
}

// ---- chunk reader ----------------------------------------------------------------------

// Guards against bytes lost or reordered when the reader hands over to its
// stream: buffered bytes come first, as one chunk, then later chunks, then
// the end; and against events fired before anyone could subscribe.
void SpeedTestEngineTest::chunkReaderHandsOverInOrder()
{
    // Two steps: six bytes as soon as the client is connected, then three more and the close once
    // it has sent "more". The client thus decides when the second part comes.
    ScriptedPeer peer([](PeerConnection &c) {
        if (c.handled == 0) {
            c.handled = 1;
            c.socket->write("abcdef");
        }
        if (c.handled == 1 && c.received == "more") {
            c.handled = 2;
            c.socket->write("ghi");
            c.socket->disconnectFromHost();
        }
    });
    ChunkReader reader;
    AwaitTask::run(reader.connectTo(QStringLiteral("127.0.0.1"), peer.port(), 2000ms));
    // Takes three of the six bytes. The other three must stay in the reader's buffer, to be handed
    // to the stream.
    QCOMPARE(AwaitTask::run(reader.readExact(3, 2000ms)), std::optional<QByteArray>("abc"));
    QTRY_VERIFY(peer.connections().first()->handled == 1);
    QTest::qWait(50); // let "def" arrive in the buffer before the hand-over

    ChunkStream *stream = reader.takeStream();
    QByteArray streamed;
    QList<QByteArray> chunks;
    bool ended = false;
    connect(stream, &ChunkStream::chunkReceived, this, [&](const QByteArray &chunk) {
        QVERIFY(!ended);
        chunks.append(chunk);
        streamed += chunk;
    });
    connect(stream, &ChunkStream::ended, this, [&ended] { ended = true; });
    QVERIFY(chunks.isEmpty()); // nothing before the event loop turns
    // Sending still goes through the reader after its stream was taken. This text releases the
    // peer's second part, so "ghi" and the end come after the subscription.
    reader.send("more");
    reader.flush();
    QTRY_VERIFY(ended);
    // Compared as one text, because the socket may split "ghi" into several chunks. Only the first
    // chunk has a fixed extent: what was buffered at the hand-over.
    QCOMPARE(streamed, QByteArray("defghi"));
    QCOMPARE(chunks.first(), QByteArray("def"));
}

// Guards against an early end read as data, a failure read as an end, and
// waits that never give up.
void SpeedTestEngineTest::chunkReaderReportsEndAndErrors()
{
    ScriptedPeer shortPeer([](PeerConnection &c) {
        if (c.handled++ == 0) {
            c.socket->write("xy");
            c.socket->disconnectFromHost();
        }
    });
    ChunkReader ended;
    AwaitTask::run(ended.connectTo(QStringLiteral("127.0.0.1"), shortPeer.port(), 2000ms));
    // Two bytes came and four were asked for. The answer is an empty optional, neither the two
    // bytes nor an exception, and hasEnded tells why.
    QCOMPARE(AwaitTask::run(ended.readExact(4, 2000ms)), std::optional<QByteArray>());
    QVERIFY(ended.hasEnded());

    ScriptedPeer silentPeer([](PeerConnection &) {});
    ChunkReader silent;
    AwaitTask::run(silent.connectTo(QStringLiteral("127.0.0.1"), silentPeer.port(), 2000ms));
    QElapsedTimer timer;
    timer.start();
    // A silent peer is neither an end nor data, so the wait must finish with a time-out exception.
    // The 90 ms below leaves some room for timer inaccuracy.
    QVERIFY_THROWS_EXCEPTION(SpeedTestTimeout, AwaitTask::run(silent.readExact(1, 100ms, "test reply")));
    QVERIFY(timer.elapsed() >= 90);

    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ChunkReader refused;
    try {
        AwaitTask::run(refused.connectTo(QStringLiteral("127.0.0.1"), closedPort, 2000ms));
        QFAIL("connected to a closed port");
    } catch (const SpeedTestError &error) {
        QCOMPARE(error.message(), QStringLiteral("Connection refused"));
    }
    // The reader remembers its failure. A later read throws instead of returning an empty
    // optional, which would look like a normal end of the connection.
    QCOMPARE(refused.error(), std::optional<QString>(QStringLiteral("Connection refused")));
    QVERIFY_THROWS_EXCEPTION(SpeedTestError, AwaitTask::run(refused.readExact(1, 100ms)));
}

// Runs with a QCoreApplication: sockets and timers need an event loop, but no display.
QTEST_GUILESS_MAIN(SpeedTestEngineTest)
#include "tst_speedtest_engine.moc"
