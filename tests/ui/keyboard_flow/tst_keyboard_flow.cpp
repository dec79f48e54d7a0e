// SPDX-License-Identifier: MIT
// The whole main flow with the keyboard alone: sign in, connect, change the
// location, open the settings, disconnect. Every stop of the focus on the
// way is on screen and, for a control, has the focus ring around it.
#include "services/account/AccountProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

class TestKeyboardFlow : public QObject {
    Q_OBJECT

    DevServer m_server;
    FakeCore m_core;
    std::unique_ptr<AccountUiDriver> m_ui;

    QQuickWindow *window() const { return m_ui->rig->window(); }
    QQuickItem *focused() const { return window()->activeFocusItem(); }

    // Whether the item can be seen: visible all the way up and at least
    // partly inside the window.
    bool onScreen(QQuickItem *item) const
    {
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.intersects(QRectF(QPointF(0, 0), window()->size()));
    }

    // The focus ring stands around a control that shows its focus.
    bool ringAround(QQuickItem *item) const
    {
        if (!QQmlProperty::read(item, QStringLiteral("visualFocus")).toBool())
            return true; // text fields draw their own
        QQuickItem *ring = m_ui->item(QStringLiteral("focusRing"));
        if (!ring || !ring->isVisible())
            return false;
        const QRectF around = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return around.contains(box.adjusted(1, 1, -1, -1));
    }

    // Presses Tab until the item called `name` has the focus, checking each
    // stop on the way.
    void tabTo(const QString &name)
    {
        QStringList passed;
        for (int press = 0; press < 80; ++press) {
            QQuickItem *now = focused();
            if (now && now->objectName() == name)
                return;
            QTest::keyClick(window(), Qt::Key_Tab);
            now = focused();
            // Let a screen scroll its focused row into view and the ring follow.
            QTRY_VERIFY2(now && onScreen(now) && ringAround(now),
                         qPrintable(QStringLiteral("stop %1 (%2) is not shown with its ring")
                                        .arg(now ? now->objectName() : QStringLiteral("<none>"))
                                        .arg(now ? QString::fromLatin1(now->metaObject()->className()) : QString())));
            passed << (now->objectName().isEmpty() ? QString::fromLatin1(now->metaObject()->className())
                                                   : now->objectName());
        }
        QFAIL(
            qPrintable(QStringLiteral("Tab never reached %1; passed %2").arg(name, passed.join(QStringLiteral(", ")))));
    }

    void press(Qt::Key key) { QTest::keyClick(window(), key); }

    // Types ASCII text, a key at a time.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_core.loaded());
        if (!m_server.start())
            QFAIL(qPrintable(m_server.error()));
    }

    void mainFlowWithTheKeyboardAlone()
    {
        m_core.reset();
        m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
        QVERIFY(m_ui->start());
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));

        // Sign in.
        tabTo(QStringLiteral("login-email"));
        type(AccountUiDriver::DemoEmail);
        press(Qt::Key_Return); // on to the password
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("login-password"));
        type(AccountUiDriver::DemoPassword);
        press(Qt::Key_Return);
        QVERIFY(m_ui->waitForMain());

        // Connect.
        TunnelProvider &tunnel = m_ui->rig->app->tunnel();
        QTRY_VERIFY(!tunnel.configs().isEmpty());
        tabTo(QStringLiteral("powerButton"));
        press(Qt::Key_Space);
        QTRY_COMPARE(tunnel.state(), TunnelState::Connected);

        // Change the location: the first country of the catalogue.
        tabTo(QStringLiteral("railDestination1"));
        press(Qt::Key_Space);
        QTRY_VERIFY(m_ui->shown(QStringLiteral("locationsView")));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("autoCard")));
        QTRY_VERIFY(m_ui->account().locations() && !m_ui->account().locations()->isEmpty());
        const QString code = m_ui->account().locations()->first().code;
        tabTo(QStringLiteral("countryHeader_") + code);
        press(Qt::Key_Space);
        QTRY_COMPARE(m_ui->account().locationSelection().country.value_or(QString()), code);
        // The choice reconnects the tunnel; while it does, the status strip's
        // button is a stop of its own, and it goes when the tunnel is up.
        QTRY_COMPARE(tunnel.state(), TunnelState::Connected);

        // Open the settings.
        tabTo(QStringLiteral("railDestination3"));
        press(Qt::Key_Space);
        QTRY_VERIFY(m_ui->shown(QStringLiteral("appSettingsScreen")));

        // Back to the connect screen and disconnect.
        tabTo(QStringLiteral("railDestination0"));
        press(Qt::Key_Space);
        tabTo(QStringLiteral("powerButton"));
        press(Qt::Key_Space);
        QTRY_COMPARE(tunnel.state(), TunnelState::Disconnected);
        m_ui.reset();
    }
};

QTEST_MAIN(TestKeyboardFlow)
#include "tst_keyboard_flow.moc"
