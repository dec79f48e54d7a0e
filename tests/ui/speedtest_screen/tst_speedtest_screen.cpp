// SPDX-License-Identifier: MIT
// The speed test screen as a signed-in user drives it, on the scriptable
// fake core whose listener address points at a real loopback SOCKS5 proxy
// serving the three measurement ports. The proxy moves the engine's clock
// as it answers, so the measured rates come out exactly.
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/speedtest/SpeedTestHistory.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/FakeCore.h"
#include "support/ItemTree.h"
#include "support/ScriptedPeer.h"
#include "support/UiAppRig.h"
#include "theme/Theme.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

QString savedConfigs(const QStringList &servers)
{
    QStringList entries;
    for (const QString &server : servers) {
        TunnelConfig config;
        config.server = server;
        entries << config.toJson();
    }
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

QStringList storedLabels(const PreferencesStore &prefs)
{
    QStringList labels;
    const QJsonArray entries =
        QJsonDocument::fromJson(prefs.string(SpeedTestHistory::storageKey).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &entry : entries)
        labels << entry.toObject().value(QStringLiteral("server_label")).toString();
    return labels;
}

// What a successful run of the scripted service measures: latency 2 ms
// without jitter, upload 80,000,000 bytes over 10 s.
const QString kUploadAndLatency = QStringLiteral("Upload: 64.0 Mbps   Latency: 2ms   Jitter: 0.0ms");

} // namespace

class TestSpeedTestScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsRowOpensTheScreen();
    void runOnCurrentServerShowsProgressThenStoresTheResult();
    void runOverAllServersRanksThem();
    void serversOnOneHostAreToldApart();
    void serverThatDoesNotConnectIsSkipped();
    void allServersNeedsTwoConfigurations_data();
    void allServersNeedsTwoConfigurations();
    void notConnectedShowsTheMessage();
    void noSelectedServerShowsTheMessage();
    void failedRunShowsTheErrorAndStoresNothing();
    void lastServerFailingStillEndsDone();
    void stopLeavesTheScreenIdleAndTheResultStillArrives();
    void newRunWaitsForTheStoppedMeasurement();
    void leavingTheScreenMidRunStillStoresTheResult();
    void historyListsStoredResultsAndClears();
    void damagedHistoryShowsEmpty();

private:
    void startApp(const QStringList &servers);
    void connectTunnel();
    void openScreen();
    void openHistoryTab();
    QString activeHost() const;
    QQuickItem *item(const QString &name) const;
    QVariant read(const QString &name, const char *property) const;
    QString text(const QString &name) const { return read(name, "text").toString(); }
    void click(const QString &name);

    FakeCore m_core;
    FakeClock m_clock;
    std::unique_ptr<UiAppRig> m_rig;
    std::unique_ptr<ScriptedPeer> m_proxy;
    // Bytes the download serves, by the host the tunnel is on (1 s each).
    QHash<QString, qint64> m_downloadBytes;
    // The host whose download stays open until the test closes it.
    QString m_holdDownloadOf;
    QPointer<QTcpSocket> m_heldDownload;
};

void TestSpeedTestScreen::initTestCase()
{
    QVERIFY(m_core.loaded());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
}

void TestSpeedTestScreen::init()
{
    m_core.reset();
    m_downloadBytes.clear();
    m_holdDownloadOf.clear();
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    m_rig->seedSession();

    SpeedTestParameters &parameters = m_rig->speedTestParameters;
    parameters.clock = m_clock.function();
    parameters.latencyPause = 1ms;
    // The held download ends when the test closes it, never by the limit.
    parameters.downloadWaitLimit = 60s;
    m_rig->speedTestConnectWait = SpeedTestConnectWait{10ms, 5s};

    ScriptedPeer::Script download = [this](PeerConnection &c) {
        if (c.handled > 0 || c.payload.size() < 4)
            return;
        c.handled = 1;
        const QString host = activeHost();
        m_clock.advance(1s);
        c.socket->write(QByteArray(m_downloadBytes.value(host, 1'000'000), 'd'));
        if (host == m_holdDownloadOf)
            m_heldDownload = c.socket;
        else
            c.socket->disconnectFromHost();
    };
    m_proxy = std::make_unique<ScriptedPeer>(measurementProxy(latencyService(&m_clock, {5ms, 2ms, 2ms}, 3), download,
                                                              uploadService(&m_clock, 10s, 80'000'000)));
    m_core.setResult("HalvexGetListenAddr", m_proxy->listen().toUtf8().constData());
}

void TestSpeedTestScreen::cleanup()
{
    if (m_heldDownload)
        m_heldDownload->disconnectFromHost();
    m_core.reset();
    m_rig.reset();
    m_proxy.reset();
}

QString TestSpeedTestScreen::activeHost() const
{
    const std::optional<TunnelConfig> active = m_rig->app->tunnel().activeConfig();
    return active ? active->server.section(QLatin1Char(':'), 0, 0) : QString();
}

void TestSpeedTestScreen::startApp(const QStringList &servers)
{
    if (!servers.isEmpty())
        m_rig->prefs.setString(QStringLiteral("saved_configs"), savedConfigs(servers));
    QVERIFY(m_rig->start());
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), servers.size());
}

void TestSpeedTestScreen::connectTunnel()
{
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
}

void TestSpeedTestScreen::openScreen()
{
    click(QStringLiteral("railDestination3"));
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen")));
    QTRY_VERIFY(read(QStringLiteral("speedTestRow"), "enabled").toBool());
    click(QStringLiteral("speedTestRow"));
    QTRY_VERIFY(item(QStringLiteral("speedTestScreen")) && item(QStringLiteral("speedTestScreen"))->isVisible());
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "historyLoading").toBool());
}

void TestSpeedTestScreen::openHistoryTab()
{
    click(QStringLiteral("speedTestHistoryTab"));
    QTRY_VERIFY(item(QStringLiteral("speedTestHistoryPage"))->isVisible());
}

QQuickItem *TestSpeedTestScreen::item(const QString &name) const
{
    return findItemPreferringVisible(m_rig->window()->contentItem(), name);
}

QVariant TestSpeedTestScreen::read(const QString &name, const char *property) const
{
    if (QQuickItem *found = item(name))
        return QQmlProperty::read(found, QString::fromLatin1(property));
    // The controller is not an item.
    const auto objects = m_rig->window()->findChildren<QObject *>(name);
    return objects.isEmpty() ? QVariant() : objects.first()->property(property);
}

void TestSpeedTestScreen::click(const QString &name)
{
    QTRY_VERIFY2(item(name) && item(name)->isVisible() && item(name)->width() > 0, qPrintable(name));
    QQuickItem *target = item(name);
    // Rows of the settings page may lie below the fold.
    if (QQuickItem *flick = item(QStringLiteral("settingsFlick")); flick && flick->isAncestorOf(target)) {
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = qMax<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", qBound<qreal>(0, top - 40, maxY));
    }
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre.toPoint());
}

// ---- tests -----------------------------------------------------------------------------

// Guards against the row staying a dead end, or the screen opening in a
// state that offers a run without a tunnel.
void TestSpeedTestScreen::settingsRowOpensTheScreen()
{
    startApp({QStringLiteral("de1.example:443")});
    openScreen();
    QList<QQuickItem *> titles;
    collectItems(item(QStringLiteral("speedTestScreen")), QStringLiteral("titleBarTitle"), titles);
    QCOMPARE(titles.size(), 1);
    QCOMPARE(QQmlProperty::read(titles.first(), QStringLiteral("text")).toString(), QStringLiteral("Speed test"));
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Ready"));
    QCOMPARE(text(QStringLiteral("speedTestRate")), QStringLiteral("— Mbps"));
    QVERIFY(!read(QStringLiteral("speedTestStart"), "enabled").toBool());
    QCOMPARE(text(QStringLiteral("speedTestStart")), QStringLiteral("Start"));
    QVERIFY(item(QStringLiteral("speedTestNotConnected"))->isVisible());
    QCOMPARE(text(QStringLiteral("speedTestNotConnected")), QStringLiteral("Connect to a server to run a speed test"));
    QVERIFY(!item(QStringLiteral("speedTestLeaderboard"))->isVisible());

    openHistoryTab();
    QVERIFY(item(QStringLiteral("speedTestNoHistory"))->isVisible());
    QCOMPARE(text(QStringLiteral("speedTestNoHistory")),
             QStringLiteral("No tests yet — run one above to see it here."));
    QVERIFY(!item(QStringLiteral("speedTestClearHistory"))->isVisible());

    click(QStringLiteral("speedTestBack"));
    QTRY_VERIFY(!item(QStringLiteral("speedTestScreen")) || !item(QStringLiteral("speedTestScreen"))->isVisible());
}

// Guards against a run that shows nothing while it measures, or whose
// result is lost: progress, phase chips and the rate while downloading, then
// the result in the leaderboard, the history and the store.
void TestSpeedTestScreen::runOnCurrentServerShowsProgressThenStoresTheResult()
{
    startApp({QStringLiteral("de1.example:443")});
    connectTunnel();
    m_downloadBytes.insert(QStringLiteral("de1.example"), 500'000);
    m_holdDownloadOf = QStringLiteral("de1.example");
    openScreen();
    QTRY_VERIFY(read(QStringLiteral("speedTestStart"), "enabled").toBool());
    QVERIFY(!item(QStringLiteral("speedTestNotConnected"))->isVisible());

    click(QStringLiteral("speedTestStart"));
    // The download's first window: one second of the eight.
    QTRY_COMPARE(read(QStringLiteral("speedTestProgress"), "value").toDouble(), 0.2 + 0.125 * 0.4);
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Measuring download…"));
    QVERIFY(text(QStringLiteral("speedTestRate")).endsWith(QStringLiteral(" Mbps")));
    QVERIFY(text(QStringLiteral("speedTestRate")) != QStringLiteral("0.0 Mbps"));
    QCOMPARE(text(QStringLiteral("speedTestServerLabel")), QStringLiteral("de1.example:443"));
    QVERIFY(!item(QStringLiteral("speedTestServerBadge"))->isVisible());
    QCOMPARE(read(QStringLiteral("speedTestChipLatency"), "chipState").toString(), QStringLiteral("done"));
    QCOMPARE(read(QStringLiteral("speedTestChipDownload"), "chipState").toString(), QStringLiteral("active"));
    QCOMPARE(read(QStringLiteral("speedTestChipUpload"), "chipState").toString(), QStringLiteral("idle"));
    QCOMPARE(text(QStringLiteral("speedTestStart")), QStringLiteral("Stop"));
    QVERIFY(!read(QStringLiteral("speedTestRunAll"), "enabled").toBool());

    QVERIFY(m_heldDownload);
    m_heldDownload->disconnectFromHost();
    QTRY_COMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    QCOMPARE(text(QStringLiteral("speedTestStart")), QStringLiteral("Start"));
    QCOMPARE(text(QStringLiteral("speedTestRate")), QStringLiteral("4.0 Mbps"));
    QCOMPARE(read(QStringLiteral("speedTestProgress"), "value").toDouble(), 0.0);
    QCOMPARE(read(QStringLiteral("speedTestChipDownload"), "chipState").toString(), QStringLiteral("idle"));
    QVERIFY(item(QStringLiteral("speedTestLeaderboard"))->isVisible());
    QCOMPARE(text(QStringLiteral("speedTestLeaderboardHeader")), QStringLiteral("Leaderboard"));
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("de1.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard0Summary")), QStringLiteral("Download: 4.0 Mbps\n") + kUploadAndLatency);

    QTRY_COMPARE(storedLabels(m_rig->prefs), QStringList{QStringLiteral("de1.example:443")});
    const QJsonObject stored =
        QJsonDocument::fromJson(m_rig->prefs.string(SpeedTestHistory::storageKey)->toUtf8()).array().first().toObject();
    QCOMPARE(stored.value(QStringLiteral("server_address")).toString(), QStringLiteral("de1.example:443"));
    QCOMPARE(stored.value(QStringLiteral("sample")).toObject().value(QStringLiteral("download_mbps")).toDouble(), 4.0);

    openHistoryTab();
    QTRY_VERIFY(item(QStringLiteral("historyCard0")));
    QCOMPARE(text(QStringLiteral("history0Title")), QStringLiteral("de1.example:443"));
    QCOMPARE(text(QStringLiteral("history0Summary")), QStringLiteral("Download: 4.0 Mbps\n") + kUploadAndLatency);
    QVERIFY(!item(QStringLiteral("speedTestNoHistory"))->isVisible());
}

// Guards against a run over all servers that tests only the current one,
// ranks wrongly or leaves no trace of which server it is on: the tunnel is
// moved to each configuration in turn, the badge and bar follow, the
// leaderboard is ordered by download and every success is stored.
void TestSpeedTestScreen::runOverAllServersRanksThem()
{
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443"), QStringLiteral("c.example:443")});
    connectTunnel();
    m_downloadBytes.insert(QStringLiteral("a.example"), 1'000'000);
    m_downloadBytes.insert(QStringLiteral("b.example"), 3'000'000);
    m_downloadBytes.insert(QStringLiteral("c.example"), 2'000'000);
    m_holdDownloadOf = QStringLiteral("b.example");
    openScreen();
    QTRY_VERIFY(read(QStringLiteral("speedTestRunAll"), "enabled").toBool());

    click(QStringLiteral("speedTestRunAll"));
    // Halfway through the second of three: the first finished, a first
    // download window of the second.
    QTRY_COMPARE(read(QStringLiteral("speedTestProgress"), "value").toDouble(), (1 + 0.2 + 0.125 * 0.4) / 3);
    QCOMPARE(activeHost(), QStringLiteral("b.example"));
    QCOMPARE(text(QStringLiteral("speedTestServerLabel")), QStringLiteral("b.example:443"));
    QVERIFY(item(QStringLiteral("speedTestServerBadge"))->isVisible());
    QCOMPARE(text(QStringLiteral("speedTestServerBadgeText")), QStringLiteral("2/3"));
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("a.example:443"));

    m_heldDownload->disconnectFromHost();
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("b.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard1Title")), QStringLiteral("c.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard2Title")), QStringLiteral("a.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard0Summary")), QStringLiteral("Download: 24.0 Mbps\n") + kUploadAndLatency);
    QCOMPARE(text(QStringLiteral("leaderboard2Summary")), QStringLiteral("Download: 8.0 Mbps\n") + kUploadAndLatency);
    QCOMPARE(text(QStringLiteral("leaderboardRankText0")), QStringLiteral("1"));
    QCOMPARE(text(QStringLiteral("leaderboardRankText2")), QStringLiteral("3"));
    // The best is marked in the amber container's text tone.
    const QColor best =
        m_rig->app->engine().singletonInstance<Theme *>(qmlTypeId("Halvex", 1, 0, "Theme"))->onSecondaryContainerText();
    QCOMPARE(read(QStringLiteral("leaderboardRankText0"), "color").value<QColor>(), best);
    QVERIFY(read(QStringLiteral("leaderboardRankText1"), "color").value<QColor>() != best);
    // The last measured value is the last result's download.
    QCOMPARE(text(QStringLiteral("speedTestRate")), QStringLiteral("16.0 Mbps"));

    QCOMPARE(storedLabels(m_rig->prefs), (QStringList{QStringLiteral("c.example:443"), QStringLiteral("b.example:443"),
                                                      QStringLiteral("a.example:443")}));
    // The tunnel stays on the last configuration it was moved to.
    QCOMPARE(m_rig->app->tunnel().activeIndex(), 2);
    QCOMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
}

// Guards against servers on one host that all read alike (the port was
// cut off): with no location known, each is named with its port, on the
// screen and in the history.
void TestSpeedTestScreen::serversOnOneHostAreToldApart()
{
    startApp({QStringLiteral("127.0.0.1:8790"), QStringLiteral("127.0.0.1:8791")});
    connectTunnel();
    openScreen();
    QTRY_VERIFY(read(QStringLiteral("speedTestRunAll"), "enabled").toBool());

    click(QStringLiteral("speedTestRunAll"));
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    QCOMPARE(text(QStringLiteral("speedTestServerLabel")), QStringLiteral("127.0.0.1:8791"));
    const QStringList titles{text(QStringLiteral("leaderboard0Title")), text(QStringLiteral("leaderboard1Title"))};
    QCOMPARE(QSet<QString>(titles.begin(), titles.end()),
             (QSet<QString>{QStringLiteral("127.0.0.1:8790"), QStringLiteral("127.0.0.1:8791")}));
    QCOMPARE(storedLabels(m_rig->prefs),
             (QStringList{QStringLiteral("127.0.0.1:8791"), QStringLiteral("127.0.0.1:8790")}));
}

// Guards against a run over all servers that stalls on, or reports, a
// configuration the tunnel cannot reach: it is skipped without a result
// and the run ends with the others measured.
void TestSpeedTestScreen::serverThatDoesNotConnectIsSkipped()
{
    m_rig->speedTestConnectWait = SpeedTestConnectWait{10ms, 200ms};
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443")});
    connectTunnel();
    // Every later start fails: the switch to b never comes up.
    m_core.setResult("HalvexStartDesktopVPN", "dial failed");
    m_core.setResult("HalvexStartTunnel", "dial failed");
    openScreen();

    click(QStringLiteral("speedTestRunAll"));
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    QCOMPARE(activeHost(), QStringLiteral("b.example"));
    QVERIFY(m_rig->app->tunnel().state() != TunnelState::Connected);
    QCOMPARE(read(QStringLiteral("speedTestController"), "runResults").value<QAbstractItemModel *>()->rowCount(), 1);
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("a.example:443"));
    QVERIFY(!item(QStringLiteral("leaderboardRow1")));
    QCOMPARE(storedLabels(m_rig->prefs), QStringList{QStringLiteral("a.example:443")});
    // Only a's three measurement connections were ever opened.
    QCOMPARE(m_proxy->connections().size(), 3);
}

void TestSpeedTestScreen::allServersNeedsTwoConfigurations_data()
{
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("one") << QStringList{QStringLiteral("a.example:443")} << false;
    QTest::addRow("two") << QStringList{QStringLiteral("a.example:443"), QStringLiteral("b.example:443")} << true;
}

// Guards against "All servers" offered with nothing to compare.
void TestSpeedTestScreen::allServersNeedsTwoConfigurations()
{
    QFETCH(QStringList, servers);
    QFETCH(bool, enabled);
    startApp(servers);
    connectTunnel();
    openScreen();
    QTRY_COMPARE(read(QStringLiteral("speedTestRunAll"), "enabled").toBool(), enabled);
    QVERIFY(read(QStringLiteral("speedTestStart"), "enabled").toBool());
}

// Guards against a run started without a tunnel: "All servers" is offered
// while disconnected, but pressing it only tells the user to connect.
void TestSpeedTestScreen::notConnectedShowsTheMessage()
{
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443")});
    openScreen();
    QVERIFY(read(QStringLiteral("speedTestRunAll"), "enabled").toBool());
    QVERIFY(!read(QStringLiteral("speedTestStart"), "enabled").toBool());

    click(QStringLiteral("speedTestRunAll"));
    QTRY_VERIFY(read(QStringLiteral("speedTestSnackbar"), "visible").toBool());
    QCOMPARE(read(QStringLiteral("speedTestSnackbar"), "text").toString(),
             QStringLiteral("Connect to a server to run a speed test"));
    QVERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Ready"));
    QCOMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);
    QCOMPARE(m_core.callCount("HalvexGetListenAddr"), 0);
    QVERIFY(m_proxy->connections().isEmpty());
}

// Guards against a run with nothing to measure: a tunnel that is up while
// its configuration list has been emptied only gets the message.
void TestSpeedTestScreen::noSelectedServerShowsTheMessage()
{
    startApp({QStringLiteral("a.example:443")});
    connectTunnel();
    openScreen();
    m_rig->app->tunnel().resetAccountState();
    QCOMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
    QTRY_VERIFY(!read(QStringLiteral("speedTestRunAll"), "enabled").toBool());

    click(QStringLiteral("speedTestStart"));
    QTRY_VERIFY(read(QStringLiteral("speedTestSnackbar"), "visible").toBool());
    QCOMPARE(read(QStringLiteral("speedTestSnackbar"), "text").toString(), QStringLiteral("No server selected"));
    QVERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Ready"));
    QVERIFY(m_proxy->connections().isEmpty());
}

// Guards against a failure shown as a result or stored: the phase reads
// "Error", the leaderboard row carries the engine's text with rate 0, and
// the history keeps only what it had.
void TestSpeedTestScreen::failedRunShowsTheErrorAndStoresNothing()
{
    const QString earlier = QStringLiteral(
        R"([{"timestamp":"2026-03-05T09:07:00","server_label":"old.example","server_address":"old.example:443",)"
        R"("sample":{"download_mbps":1,"download_peak_mbps":1,"upload_mbps":1,"upload_peak_mbps":1,)"
        R"("latency_ms":1,"jitter_ms":0}}])");
    m_rig->prefs.setString(SpeedTestHistory::storageKey, earlier);
    // A proxy that wants authentication.
    ScriptedPeer refusing([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled++ == 0)
            c.socket->write(QByteArray("\x05\x02", 2));
    });
    m_core.setResult("HalvexGetListenAddr", refusing.listen().toUtf8().constData());
    startApp({QStringLiteral("de1.example:443")});
    connectTunnel();
    openScreen();

    click(QStringLiteral("speedTestStart"));
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Error"));
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("de1.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard0Summary")), QStringLiteral("SOCKS5 no-auth not accepted"));
    QCOMPARE(text(QStringLiteral("speedTestRate")), QStringLiteral("0.0 Mbps"));
    QCOMPARE(m_rig->prefs.string(SpeedTestHistory::storageKey), std::optional<QString>(earlier));

    openHistoryTab();
    QTRY_VERIFY(item(QStringLiteral("historyCard0")));
    QCOMPARE(text(QStringLiteral("history0Title")), QStringLiteral("old.example"));
    QVERIFY(!item(QStringLiteral("historyCard1")));
}

// Guards against a run over all servers judged by its last server only:
// the first gave a result, the last failed, and the run is "Done" with
// both rows.
void TestSpeedTestScreen::lastServerFailingStillEndsDone()
{
    // The second server's tunnel offers a proxy that wants authentication.
    ScriptedPeer refusing([](PeerConnection &c) {
        if (c.received.size() >= 3 && c.handled++ == 0)
            c.socket->write(QByteArray("\x05\x02", 2));
    });
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443")});
    connectTunnel();
    const QMetaObject::Connection switching =
        QObject::connect(&m_rig->app->tunnel(), &TunnelProvider::changed, this, [this, &refusing] {
            if (activeHost() == QLatin1String("b.example"))
                m_core.setResult("HalvexGetListenAddr", refusing.listen().toUtf8().constData());
        });
    const auto disconnectSwitching = qScopeGuard([switching] { QObject::disconnect(switching); });
    openScreen();

    click(QStringLiteral("speedTestRunAll"));
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(read(QStringLiteral("speedTestController"), "runResults").value<QAbstractItemModel *>()->rowCount(), 2);
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("a.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard1Summary")), QStringLiteral("SOCKS5 no-auth not accepted"));
    QCOMPARE(storedLabels(m_rig->prefs), QStringList{QStringLiteral("a.example:443")});
}

// Guards against Stop that waits for the engine, or that loses the
// measurement under way: the screen is idle at once, and the late result
// still reaches the leaderboard and the history.
void TestSpeedTestScreen::stopLeavesTheScreenIdleAndTheResultStillArrives()
{
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443")});
    connectTunnel();
    m_holdDownloadOf = QStringLiteral("a.example");
    openScreen();

    click(QStringLiteral("speedTestRunAll"));
    // The download is under way once the service holds its connection.
    QTRY_VERIFY(m_heldDownload);
    QTRY_COMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Measuring download…"));
    click(QStringLiteral("speedTestStart"));
    QTRY_COMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Ready"));
    QVERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestStart")), QStringLiteral("Start"));
    QCOMPARE(read(QStringLiteral("speedTestProgress"), "value").toDouble(), 0.0);
    QCOMPARE(read(QStringLiteral("speedTestChipLatency"), "chipState").toString(), QStringLiteral("idle"));
    QVERIFY(!item(QStringLiteral("speedTestLeaderboard"))->isVisible());

    m_heldDownload->disconnectFromHost();
    QTRY_VERIFY(item(QStringLiteral("speedTestLeaderboard"))->isVisible());
    QCOMPARE(text(QStringLiteral("leaderboard0Title")), QStringLiteral("a.example:443"));
    QCOMPARE(text(QStringLiteral("leaderboard0Summary")), QStringLiteral("Download: 8.0 Mbps\n") + kUploadAndLatency);
    QTRY_COMPARE(storedLabels(m_rig->prefs), QStringList{QStringLiteral("a.example:443")});
    // The stopped run goes no further: the second server is never tested.
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Ready"));
    QTest::qWait(50);
    QCOMPARE(activeHost(), QStringLiteral("a.example"));
    QCOMPARE(m_proxy->connections().size(), 3);

    openHistoryTab();
    QTRY_VERIFY(item(QStringLiteral("historyCard0")));
    QCOMPARE(text(QStringLiteral("history0Title")), QStringLiteral("a.example:443"));
}

// Guards against two runs measuring through the tunnel at once: a run
// started while the stopped one's measurement is still under way waits for
// it, then measures on its own.
void TestSpeedTestScreen::newRunWaitsForTheStoppedMeasurement()
{
    startApp({QStringLiteral("a.example:443")});
    connectTunnel();
    m_holdDownloadOf = QStringLiteral("a.example");
    openScreen();

    click(QStringLiteral("speedTestStart"));
    QTRY_VERIFY(m_heldDownload);
    click(QStringLiteral("speedTestStart")); // stop
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    click(QStringLiteral("speedTestStart")); // a new run
    QTRY_VERIFY(read(QStringLiteral("speedTestController"), "running").toBool());
    QTest::qWait(100);
    const int connectionsOfTheFirst = int(m_proxy->connections().size());
    QCOMPARE(connectionsOfTheFirst, 2); // latency and the held download only

    m_holdDownloadOf.clear();
    m_heldDownload->disconnectFromHost();
    QTRY_VERIFY(!read(QStringLiteral("speedTestController"), "running").toBool());
    QCOMPARE(text(QStringLiteral("speedTestPhaseLabel")), QStringLiteral("Done"));
    // The first run finished (its upload), then the second measured whole.
    QCOMPARE(m_proxy->connections().size(), 6);
    QTRY_COMPARE(storedLabels(m_rig->prefs),
                 (QStringList{QStringLiteral("a.example:443"), QStringLiteral("a.example:443")}));
}

// Guards against a screen that, once closed, is still reached by its run:
// the measurement under way finishes in the engine and its success is
// stored, without the closed screen taking any part.
void TestSpeedTestScreen::leavingTheScreenMidRunStillStoresTheResult()
{
    startApp({QStringLiteral("a.example:443"), QStringLiteral("b.example:443")});
    connectTunnel();
    m_holdDownloadOf = QStringLiteral("a.example");
    openScreen();
    click(QStringLiteral("speedTestRunAll"));
    QTRY_VERIFY(m_heldDownload);

    click(QStringLiteral("speedTestBack"));
    QTRY_VERIFY(m_rig->window()->findChildren<QObject *>(QStringLiteral("speedTestController")).isEmpty());
    m_heldDownload->disconnectFromHost();
    QTRY_COMPARE(storedLabels(m_rig->prefs), QStringList{QStringLiteral("a.example:443")});
    // The rest of the run was dropped with the screen: no switch to b.
    QTest::qWait(50);
    QCOMPARE(activeHost(), QStringLiteral("a.example"));
    QCOMPARE(m_proxy->connections().size(), 3);
}

// Guards against history entries shown with the wrong rounding, time or
// name, and a clear that leaves anything behind.
void TestSpeedTestScreen::historyListsStoredResultsAndClears()
{
    m_rig->prefs.setString(
        SpeedTestHistory::storageKey,
        QStringLiteral(R"([{"timestamp":"2026-03-05T09:07:00","server_label":"","server_address":"10.0.0.9:443",)"
                       R"("sample":{"download_mbps":12.34,"download_peak_mbps":20,"upload_mbps":5.0,)"
                       R"("upload_peak_mbps":6,"latency_ms":23.6,"jitter_ms":1.26}},)"
                       R"({"timestamp":"2026-03-04T18:30:00","server_label":"de1.example",)"
                       R"("server_address":"de1.example:443","sample":{}}])"));
    startApp({});
    openScreen();
    openHistoryTab();
    QTRY_VERIFY(item(QStringLiteral("historyCard1")));
    QCOMPARE(text(QStringLiteral("history0Title")), QStringLiteral("10.0.0.9:443"));
    QCOMPARE(text(QStringLiteral("history0Time")), QStringLiteral("2026-03-05 09:07"));
    QCOMPARE(text(QStringLiteral("history0Summary")),
             QStringLiteral("Download: 12.3 Mbps\nUpload: 5.0 Mbps   Latency: 24ms   Jitter: 1.3ms"));
    QCOMPARE(text(QStringLiteral("history1Title")), QStringLiteral("de1.example"));
    QCOMPARE(text(QStringLiteral("history1Time")), QStringLiteral("2026-03-04 18:30"));
    QVERIFY(!item(QStringLiteral("speedTestNoHistory"))->isVisible());

    click(QStringLiteral("speedTestClearHistory"));
    QTRY_VERIFY(item(QStringLiteral("speedTestNoHistory"))->isVisible());
    QVERIFY(!m_rig->prefs.contains(SpeedTestHistory::storageKey));
    QVERIFY(!item(QStringLiteral("historyCard0")) || !item(QStringLiteral("historyCard0"))->isVisible());
    QVERIFY(!item(QStringLiteral("speedTestClearHistory"))->isVisible());
}

// Guards against a damaged history breaking the screen, or being wiped
// merely by opening it.
void TestSpeedTestScreen::damagedHistoryShowsEmpty()
{
    m_rig->prefs.setString(SpeedTestHistory::storageKey, QStringLiteral("[{\"server_label\":"));
    startApp({});
    openScreen();
    openHistoryTab();
    QVERIFY(item(QStringLiteral("speedTestNoHistory"))->isVisible());
    QCOMPARE(m_rig->prefs.string(SpeedTestHistory::storageKey),
             std::optional<QString>(QStringLiteral("[{\"server_label\":")));
}

QTEST_MAIN(TestSpeedTestScreen)
#include "tst_speedtest_screen.moc"
