// SPDX-License-Identifier: MIT
// The demo path through the real window: the emulator over loopback, the
// stand-in core loaded at run time, the holders of the application root.
#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/DevServer.h"
#include "support/FakeHostPlatform.h"
#include "support/ItemTree.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestDemoFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signInConnectTrafficDisconnect();
    void cleanupTestCase();

private:
    QQuickItem *item(const QString &name) const;
    void click(const QString &name);
    void type(const QString &name, const QString &text);

    DevServer m_server;
    QTemporaryDir m_folder;
    std::unique_ptr<HalvexFFI> m_ffi;
    std::unique_ptr<HalvexBridge> m_bridge;
    MemoryPreferencesStore m_prefs;
    MemorySecureStore m_store;
    FakeHostPlatform m_host;
    SystemEventService m_events;
    AppLifecycle m_lifecycle;
    std::unique_ptr<HalvexApp> m_app;
};

void TestDemoFlow::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_ffi = std::make_unique<HalvexFFI>(QStringLiteral("halvex"),
                                        QFileInfo(QStringLiteral(HALVEX_STANDIN_CORE_PATH)).absolutePath());
    m_bridge = std::make_unique<HalvexBridge>(*m_ffi);
    m_prefs.setString(AccountProvider::ServerUrlKey, m_server.origin() + QStringLiteral("/api"));
    m_host.hostTag = QStringLiteral("linux");
    m_host.folder = m_folder.path();
}

void TestDemoFlow::cleanupTestCase()
{
    if (m_app && m_app->tunnel().state() != TunnelState::Disconnected)
        m_app->tunnel().disconnectFromUi();
    m_app.reset();
    m_server.stop();
}

QQuickItem *TestDemoFlow::item(const QString &name) const
{
    QList<QQuickItem *> items;
    collectItems(m_app->window()->contentItem(), name, items);
    for (QQuickItem *candidate : std::as_const(items)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

void TestDemoFlow::click(const QString &name)
{
    QTRY_VERIFY2(item(name) && item(name)->width() > 0, qPrintable(name));
    QQuickItem *target = item(name);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_app->window(), Qt::LeftButton, {}, centre.toPoint());
}

void TestDemoFlow::type(const QString &name, const QString &text)
{
    QTRY_VERIFY2(item(name), qPrintable(name));
    QVERIFY(QQmlProperty::write(item(name), QStringLiteral("text"), text));
}

void TestDemoFlow::signInConnectTrafficDisconnect()
{
    AccountProviderSettings settings;
    settings.defaultBaseUrl = m_server.origin() + QStringLiteral("/api");
    m_app = std::make_unique<HalvexApp>(
        HalvexApp::Services{*m_bridge, m_prefs, m_store, m_host, m_events, m_lifecycle, settings});
    QVERIFY(m_app->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
    // The run that asks for the software scene graph really gets it.
    if (qgetenv("QT_QUICK_BACKEND") == "software")
        QCOMPARE(m_app->window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    // Sign in with the seeded demo account through the form.
    type(QStringLiteral("login-email"), QStringLiteral("demo@halvex.test"));
    type(QStringLiteral("login-password"), QStringLiteral("demo-password-1"));
    click(QStringLiteral("login-submit"));
    QTRY_VERIFY2_WITH_TIMEOUT(m_app->account().signedIn(), qPrintable(m_app->account().loginErrorText()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("mainScreen")), 10000);

    // The account's servers arrive as managed configurations.
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->tunnel().configs().isEmpty(), 10000);
    const QString server = m_app->tunnel().configs().first().server;
    QVERIFY(m_app->tunnel().isManaged(server));

    // Connect with the power button.
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->tunnel().state(), TunnelState::Connected, 15000);

    // A request through the core's SOCKS5 listener shows up in the figures.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 10800));
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(m_server.origin() + QStringLiteral("/api/v1/locations"))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!reply->readAll().isEmpty());
    reply->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(m_app->tunnel().bytesDown() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QQmlProperty::read(item(QStringLiteral("trafficText")), QStringLiteral("text"))
                                  .toString()
                                  .contains(QStringLiteral("—")),
                             5000);
    QVERIFY(QQmlProperty::read(item(QStringLiteral("uptimeText")), QStringLiteral("text")).toString()
            != QStringLiteral("--:--:--"));

    // And disconnect with the same button.
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->tunnel().state(), TunnelState::Disconnected, 15000);
    QCOMPARE(QQmlProperty::read(item(QStringLiteral("uptimeText")), QStringLiteral("text")).toString(),
             QStringLiteral("--:--:--"));
}

QTEST_MAIN(TestDemoFlow)
#include "tst_demo_flow.moc"
