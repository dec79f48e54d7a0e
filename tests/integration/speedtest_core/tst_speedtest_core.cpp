// SPDX-License-Identifier: MIT
// The speed test engine against the stand-in core for real: the core is
// loaded at run time, started on a free port, found through the bridge, and
// measured through its SOCKS5 listener and built-in measurement service,
// with shortened phases.
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/speedtest/SpeedTestHistory.h"
#include "services/speedtest/SpeedTestProgressStream.h"
#include "services/speedtest/SpeedTestService.h"
#include "services/storage/MemoryPreferencesStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

using TextCall = char *(*)(const char *);
using StringCall = char *(*)();
using FreeCall = void (*)(char *);

QByteArray configJson()
{
    const QJsonObject config{{"server", "edge.example.net:443"},
                             {"transport", "tls"},
                             {"sni", "edge.example.net"},
                             {"fingerprint", "chrome"},
                             {"user_id", "user-1"},
                             {"psk", "psk-1"},
                             {"listen", "127.0.0.1:0"},
                             {"rotation_threshold_kb", 12},
                             {"traffic_profile", "browsing"},
                             {"dns_upstream", "1.1.1.1:53"},
                             {"disable_ipv6", true},
                             {"system_kill_switch", false},
                             {"dns_listen", "127.0.0.1:53"},
                             {"split_tunnel_mode", "exclude"},
                             {"split_tunnel_cidrs", QJsonArray{}},
                             {"split_tunnel_domains", QJsonArray{}},
                             {"kill_switch", false}};
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Phases short enough for a test, long enough for several sampling windows.
SpeedTestParameters shortPhases()
{
    SpeedTestParameters parameters;
    parameters.latencyPause = 5ms;
    parameters.downloadLength = 1s;
    parameters.downloadDeadline = 1500ms;
    parameters.downloadWaitLimit = 3s;
    parameters.uploadLength = 1s;
    parameters.uploadAckTimeout = 3s;
    return parameters;
}

} // namespace

class SpeedTestCoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fullRunThroughTheCoreListener();
    void listenerFollowsTheCore();

private:
    QString call(StringCall function) const;
    QString start();
    QJsonObject stats() const;

    QTemporaryDir m_home;
    QLibrary m_library;
    TextCall m_startTunnel = nullptr;
    StringCall m_stopTunnel = nullptr;
    StringCall m_stats = nullptr;
    FreeCall m_free = nullptr;
    std::unique_ptr<HalvexFFI> m_ffi;
    std::unique_ptr<HalvexBridge> m_bridge;
    // Outlives every run, even one a failed check left in flight.
    MemoryPreferencesStore m_store;
};

void SpeedTestCoreTest::initTestCase()
{
    // The core writes its log under the data folder: keep it in this run.
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("LOCALAPPDATA", "");

    m_library.setFileName(QStringLiteral(HALVEX_STANDIN_CORE_PATH));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_startTunnel = reinterpret_cast<TextCall>(m_library.resolve("HalvexStartTunnel"));
    m_stopTunnel = reinterpret_cast<StringCall>(m_library.resolve("HalvexStopTunnel"));
    m_stats = reinterpret_cast<StringCall>(m_library.resolve("HalvexGetStats"));
    m_free = reinterpret_cast<FreeCall>(m_library.resolve("HalvexFreeString"));
    QVERIFY(m_startTunnel && m_stopTunnel && m_stats && m_free);

    // The client's own binding, opening the same library file.
    m_ffi = std::make_unique<HalvexFFI>(QStringLiteral("halvex"),
                                        QFileInfo(QStringLiteral(HALVEX_STANDIN_CORE_PATH)).absolutePath());
    m_bridge = std::make_unique<HalvexBridge>(*m_ffi);
}

void SpeedTestCoreTest::cleanup()
{
    QCOMPARE(call(m_stopTunnel), QString());
}

QString SpeedTestCoreTest::call(StringCall function) const
{
    char *text = function();
    const QString copy = QString::fromUtf8(text);
    m_free(text);
    return copy;
}

QString SpeedTestCoreTest::start()
{
    char *text = m_startTunnel(configJson().constData());
    const QString copy = QString::fromUtf8(text);
    m_free(text);
    return copy;
}

QJsonObject SpeedTestCoreTest::stats() const
{
    return QJsonDocument::fromJson(call(m_stats).toUtf8()).object();
}

// Guards against an engine that cannot measure through the real listener:
// all three phases give numbers, the events come in phase order with
// windows at least 250 ms apart, the success is stored, and the run leaves
// exactly its three connections behind, all closed.
void SpeedTestCoreTest::fullRunThroughTheCoreListener()
{
    QCOMPARE(start(), QString());
    SpeedTestService service(m_bridge.get(), m_store, shortPhases());
    const QString listen = service.resolveSocksListen();
    QVERIFY2(listen.startsWith(QStringLiteral("127.0.0.1:")) && !listen.endsWith(QStringLiteral(":0")),
             qPrintable(listen));

    QList<SpeedTestProgress> events;
    QList<SpeedTestResult> results;
    bool closed = false;
    SpeedTestService::ResultCallback onResult = [&results](const SpeedTestResult &result) { results.append(result); };
    SpeedTestProgressStream *stream =
        service.run(listen, QStringLiteral("edge.example.net"), QStringLiteral("edge.example.net:443"), onResult);
    connect(stream, &SpeedTestProgressStream::progress, this,
            [&events](const SpeedTestProgress &event) { events.append(event); });
    connect(stream, &SpeedTestProgressStream::closed, this, [&closed] { closed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);

    QCOMPARE(results.size(), 1);
    const SpeedTestSample &sample = results.first().sample;
    qInfo().noquote() << "measured:" << sample.toJson();
    QVERIFY2(!sample.error, qPrintable(sample.error.value_or(QString())));
    QVERIFY2(sample.downloadMbps > 0, qPrintable(QString::number(sample.downloadMbps)));
    QVERIFY2(sample.uploadMbps > 0, qPrintable(QString::number(sample.uploadMbps)));
    QVERIFY2(sample.latencyMs > 0, qPrintable(QString::number(sample.latencyMs)));
    QVERIFY(sample.jitterMs >= 0);
    QVERIFY(sample.downloadPeakMbps > 0);
    QVERIFY(sample.uploadPeakMbps > 0);
    QCOMPARE(service.loadHistory(), QList<SpeedTestResult>{results.first()});

    QCOMPARE(events.first(), (SpeedTestProgress{SpeedTestPhase::Latency, 0, 0}));
    QCOMPARE(events.last(), (SpeedTestProgress{SpeedTestPhase::Done, 0, 0}));
    SpeedTestPhase phase = SpeedTestPhase::Latency;
    double lastFraction = 0.0;
    int windows = 0;
    for (const SpeedTestProgress &event : std::as_const(events)) {
        QVERIFY(int(event.phase) >= int(phase)); // never back to an earlier phase
        if (event.phase != phase) {
            QCOMPARE(event, (SpeedTestProgress{event.phase, 0, 0}));
            phase = event.phase;
            lastFraction = 0.0;
            continue;
        }
        if (phase != SpeedTestPhase::Download && phase != SpeedTestPhase::Upload)
            continue;
        ++windows;
        // Windows of at least 250 ms in a phase of 1000 ms: a quarter apart,
        // until the fraction tops out at 1.
        QVERIFY2(event.fraction >= lastFraction + 0.25 - 1e-9 || event.fraction == 1.0,
                 qPrintable(QStringLiteral("%1 after %2").arg(event.fraction).arg(lastFraction)));
        QVERIFY(event.fraction <= 1.0);
        lastFraction = event.fraction;
    }
    QVERIFY2(windows >= 2, qPrintable(QString::number(windows)));

    QCOMPARE(stats().value("connection_count").toInteger(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(stats().value("active_streams").toInteger(), 0, 5000);
}

// Guards against a stale listener after the core stops.
void SpeedTestCoreTest::listenerFollowsTheCore()
{
    MemoryPreferencesStore store;
    SpeedTestService service(m_bridge.get(), store); // no run: a local store is safe
    QCOMPARE(service.resolveSocksListen(), QString());
    QCOMPARE(start(), QString());
    QVERIFY(service.resolveSocksListen().startsWith(QStringLiteral("127.0.0.1:")));
    QCOMPARE(call(m_stopTunnel), QString());
    QCOMPARE(service.resolveSocksListen(), QString());
}

QTEST_GUILESS_MAIN(SpeedTestCoreTest)
#include "tst_speedtest_core.moc"
