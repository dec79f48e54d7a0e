// SPDX-License-Identifier: MIT
// The user's policy overrides across a restart of the client, through the
// real window, the account server emulator and the stand-in core.
#include "services/account/AccountProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AccountUiDriver.h"
#include "support/DevServer.h"
#include "support/ItemTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestPolicyRestart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void switchedCategoryIsOnAfterRestart();
    void cleanup();

private:
    // One start of the client on a copy of the core of its own: loaded at
    // another path, it is another instance with nothing kept in memory, as
    // after a restart of the process.
    std::unique_ptr<AccountUiDriver> startClient();
    void connectAndOpenPolicies(AccountUiDriver &ui);
    void stopClient(std::unique_ptr<AccountUiDriver> &ui);

    DevServer m_server;
    QTemporaryDir m_data;
    QTemporaryDir m_cores;
    int m_runs = 0;
    std::unique_ptr<AccountUiDriver> m_ui;
};

void TestPolicyRestart::initTestCase()
{
    QVERIFY(m_data.isValid() && m_cores.isValid());
    // The core keeps its log and state under the data folder: a fresh one,
    // so nothing from an earlier run of this test is restored.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestPolicyRestart::cleanup()
{
    if (m_ui)
        stopClient(m_ui);
}

std::unique_ptr<AccountUiDriver> TestPolicyRestart::startClient()
{
    const QString library = QStringLiteral("halvex_run%1").arg(++m_runs);
    const QString copy = m_cores.filePath(QStringLiteral("lib") + library + QStringLiteral(".so"));
    if (!QFile::copy(QStringLiteral(HALVEX_STANDIN_CORE_PATH), copy))
        return nullptr;
    auto ui = std::make_unique<AccountUiDriver>(m_server, library, m_cores.path());
    if (!ui->start() || !ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword))
        return nullptr;
    return ui;
}

void TestPolicyRestart::connectAndOpenPolicies(AccountUiDriver &ui)
{
    TunnelProvider &tunnel = ui.rig->app->tunnel();
    QTRY_VERIFY_WITH_TIMEOUT(!tunnel.configs().isEmpty(), 10000);
    QTRY_VERIFY(tunnel.activeConfig().has_value());
    tunnel.connectFromUi();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::Connected, 15000);

    QVERIFY(ui.clickWhenShown(QStringLiteral("railDestination1")));
    QTRY_VERIFY(ui.shown(QStringLiteral("routesScreen")));
    QList<QQuickItem *> segments;
    collectItems(ui.item(QStringLiteral("routesSegments")), QStringLiteral("segment1"), segments);
    QVERIFY(!segments.isEmpty());
    const QPointF centre =
        segments.first()->mapToScene(QPointF(segments.first()->width() / 2, segments.first()->height() / 2));
    QTest::mouseClick(ui.rig->window(), Qt::LeftButton, {}, centre.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(ui.shown(QStringLiteral("categorySwitch_gaming")), 10000);
}

void TestPolicyRestart::stopClient(std::unique_ptr<AccountUiDriver> &ui)
{
    TunnelProvider &tunnel = ui->rig->app->tunnel();
    if (tunnel.state() != TunnelState::Disconnected) {
        tunnel.disconnectFromUi();
        QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), TunnelState::Disconnected, 10000);
    }
    ui.reset();
}

// Guards against the stand-in core forgetting what the user switched: a
// category off by default, switched on, is in force and shown on after the
// client starts again, and the one left alone still follows the server.
void TestPolicyRestart::switchedCategoryIsOnAfterRestart()
{
    m_ui = startClient();
    QVERIFY(m_ui);
    connectAndOpenPolicies(*m_ui);
    QCOMPARE(m_ui->read(QStringLiteral("categorySwitch_gaming"), "checked").toBool(), false);
    QCOMPARE(m_ui->read(QStringLiteral("categorySwitch_streaming"), "checked").toBool(), true);
    QVERIFY(m_ui->click(QStringLiteral("categorySwitch_gaming")));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->read(QStringLiteral("categorySwitch_gaming"), "checked").toBool(), true, 10000);
    stopClient(m_ui);

    m_ui = startClient();
    QVERIFY(m_ui);
    connectAndOpenPolicies(*m_ui);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui->read(QStringLiteral("categorySwitch_gaming"), "checked").toBool(), true, 10000);
    QCOMPARE(m_ui->read(QStringLiteral("categorySwitch_streaming"), "checked").toBool(), true);

    // What the restarted client shows, to look at (in the test's folder).
    QVERIFY(m_ui->rig->settled());
    QVERIFY(m_ui->rig->window()->grabWindow().save(QStringLiteral("policies-after-restart.png")));
}

QTEST_MAIN(TestPolicyRestart)
#include "tst_policy_restart.moc"
