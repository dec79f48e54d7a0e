// SPDX-License-Identifier: MIT
// The demo path through the real window: the emulator over loopback, the
// stand-in core loaded at run time, the holders of the application root.
#include "services/account/AccountProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/DevServer.h"
#include "support/UiAppRig.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <memory>

class TestDemoFlow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signInConnectTrafficDisconnect();
    void cleanupTestCase();

private:
    void click(const QString &name);
    void type(const QString &name, const QString &text);

    DevServer m_server;
    // The stand-in core, loaded from where the build puts it.
    UiAppRig m_rig{QStringLiteral("halvex"), QFileInfo(QStringLiteral(HALVEX_STANDIN_CORE_PATH)).absolutePath()};
};

void TestDemoFlow::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_rig.prefs.setString(AccountProvider::ServerUrlKey, m_server.origin() + QStringLiteral("/api"));
    m_rig.accountSettings.defaultBaseUrl = m_server.origin() + QStringLiteral("/api");
}

void TestDemoFlow::cleanupTestCase()
{
    if (m_rig.app && m_rig.app->tunnel().state() != TunnelState::Disconnected)
        m_rig.app->tunnel().disconnectFromUi();
    m_rig.app.reset();
    m_server.stop();
}

void TestDemoFlow::click(const QString &name)
{
    QTRY_VERIFY2(m_rig.item(name) && m_rig.item(name)->width() > 0, qPrintable(name));
    QVERIFY2(m_rig.click(name), qPrintable(name));
}

void TestDemoFlow::type(const QString &name, const QString &text)
{
    QTRY_VERIFY2(m_rig.item(name), qPrintable(name));
    QVERIFY(QQmlProperty::write(m_rig.item(name), QStringLiteral("text"), text));
}

void TestDemoFlow::signInConnectTrafficDisconnect()
{
    QVERIFY(m_rig.start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig.window()));
    // The run that asks for the software scene graph really gets it.
    if (qgetenv("QT_QUICK_BACKEND") == "software")
        QCOMPARE(m_rig.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    // Sign in with the seeded demo account through the form.
    type(QStringLiteral("login-email"), QStringLiteral("demo@halvex.test"));
    type(QStringLiteral("login-password"), QStringLiteral("demo-password-1"));
    click(QStringLiteral("login-submit"));
    QTRY_VERIFY2_WITH_TIMEOUT(m_rig.app->account().signedIn(), qPrintable(m_rig.app->account().loginErrorText()),
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.item(QStringLiteral("mainScreen")), 10000);

    // The account's servers arrive as managed configurations.
    QTRY_VERIFY_WITH_TIMEOUT(!m_rig.app->tunnel().configs().isEmpty(), 10000);
    const QString server = m_rig.app->tunnel().configs().first().server;
    QVERIFY(m_rig.app->tunnel().isManaged(server));

    // Connect with the power button.
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.app->tunnel().state(), TunnelState::Connected, 15000);

    // A request through the core's SOCKS5 listener shows up in the figures.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 10800));
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(m_server.origin() + QStringLiteral("/api/v1/locations"))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!reply->readAll().isEmpty());
    reply->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.app->tunnel().bytesDown() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QQmlProperty::read(m_rig.item(QStringLiteral("trafficText")), QStringLiteral("text"))
                                  .toString()
                                  .contains(QStringLiteral("—")),
                             5000);
    QVERIFY(QQmlProperty::read(m_rig.item(QStringLiteral("uptimeText")), QStringLiteral("text")).toString()
            != QStringLiteral("--:--:--"));

    // And disconnect with the same button.
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.app->tunnel().state(), TunnelState::Disconnected, 15000);
    QCOMPARE(QQmlProperty::read(m_rig.item(QStringLiteral("uptimeText")), QStringLiteral("text")).toString(),
             QStringLiteral("--:--:--"));
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(TestDemoFlow)
#include "tst_demo_flow.moc"
