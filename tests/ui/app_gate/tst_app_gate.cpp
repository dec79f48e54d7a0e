// SPDX-License-Identifier: MIT
// The root's gate: which page the window shows while the account and lock
// holders load, and as the session and the lock change.
#include "HeldSecureStore.h"

#include "services/account/AccountProvider.h"
#include "services/lock/LockProvider.h"
#include "services/lock/PinDigest.h"

#include "support/AwaitTask.h"
#include "support/UiAppRig.h"

#include <QQmlProperty>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QString kAccountKeys = QStringLiteral("halvex.account.");
const QString kLockKeys = QStringLiteral("lock_");
const QString kPin = QStringLiteral("2580");
} // namespace

class TestAppGate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedOutShowsSignIn();
    void lockedSessionShowsLockNeverMain();
    void correctPinOpensMainWrongPinStays();
    void signingOutWhileLockedShowsSignIn();
    void unlockedSessionShowsMain();

    void recordPage();

private:
    void seedSession();
    void seedPin();
    void startApp();
    QString page() const { return QQmlProperty::read(m_gate, QStringLiteral("page")).toString(); }

    // The store outlives the rig, whose app reads it.
    std::unique_ptr<HeldSecureStore> m_store;
    std::unique_ptr<UiAppRig> m_rig;
    QObject *m_gate = nullptr;
    QStringList m_pages;
};

void TestAppGate::init()
{
    m_store = std::make_unique<HeldSecureStore>();
    m_rig = std::make_unique<UiAppRig>();
    m_rig->secureStore = m_store.get();
    // Nothing listens on the discard port: profile pulls fail as a network
    // error, which keeps the stored session.
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    m_pages.clear();
    m_gate = nullptr;
}

void TestAppGate::cleanup()
{
    m_rig.reset();
    m_store.reset();
}

void TestAppGate::seedSession()
{
    AwaitTask::run(m_store->values.write(AccountProvider::AccessTokenKey, QStringLiteral("access-token")));
    AwaitTask::run(m_store->values.write(AccountProvider::RefreshTokenKey, QStringLiteral("refresh-token")));
}

void TestAppGate::seedPin()
{
    const QString salt = PinDigest::newSalt();
    AwaitTask::run(m_store->values.write(LockProvider::PinSaltKey, salt));
    AwaitTask::run(m_store->values.write(LockProvider::PinHashKey, PinDigest::digest(kPin, salt)));
}

void TestAppGate::startApp()
{
    QVERIFY(m_rig->start());
    m_gate = m_rig->window()->findChild<QObject *>(QStringLiteral("authGate"));
    QVERIFY(m_gate);
    m_pages.append(page());
    QVERIFY(QQmlProperty(m_gate, QStringLiteral("page")).connectNotifySignal(this, SLOT(recordPage())));
}

void TestAppGate::recordPage()
{
    m_pages.append(page());
}

void TestAppGate::signedOutShowsSignIn()
{
    startApp();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QVERIFY(m_rig->window()->findChild<QObject *>(QStringLiteral("login-email")));
    QVERIFY(!m_pages.contains(QStringLiteral("main")));
}

void TestAppGate::lockedSessionShowsLockNeverMain()
{
    seedSession();
    seedPin();
    m_store->hold(kAccountKeys);
    m_store->hold(kLockKeys);
    startApp();
    QCOMPARE(page(), QStringLiteral("progress"));

    // The account loads first: the session is known, the lock is not yet.
    m_store->release(kAccountKeys);
    QTRY_VERIFY(m_rig->app->account().loaded());
    QCOMPARE(page(), QStringLiteral("progress"));

    m_store->release(kLockKeys);
    QTRY_COMPARE(page(), QStringLiteral("lock"));
    QVERIFY(m_rig->window()->findChild<QObject *>(QStringLiteral("pinLockScreen")));
    QVERIFY2(!m_pages.contains(QStringLiteral("main")), qPrintable(m_pages.join(u',')));
}

void TestAppGate::correctPinOpensMainWrongPinStays()
{
    seedSession();
    seedPin();
    startApp();
    QTRY_COMPARE(page(), QStringLiteral("lock"));

    QSignalSpy checked(&m_rig->app->lock(), &LockProvider::pinChecked);
    const int wrong = m_rig->app->lock().checkPinFromUi(QStringLiteral("0000"));
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(checked.at(0).at(0).toInt(), wrong);
    QCOMPARE(checked.at(0).at(1).toBool(), false);
    QCOMPARE(page(), QStringLiteral("lock"));

    const int right = m_rig->app->lock().checkPinFromUi(kPin);
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QVERIFY(m_rig->window()->findChild<QObject *>(QStringLiteral("connectScreen")));
    QTRY_COMPARE(checked.size(), 2);
    QCOMPARE(checked.at(1).at(0).toInt(), right);
    QCOMPARE(checked.at(1).at(1).toBool(), true);
}

void TestAppGate::signingOutWhileLockedShowsSignIn()
{
    seedSession();
    seedPin();
    startApp();
    QTRY_COMPARE(page(), QStringLiteral("lock"));
    m_rig->app->account().logoutFromUi();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QVERIFY(m_rig->app->lock().locked());
}

void TestAppGate::unlockedSessionShowsMain()
{
    seedSession();
    startApp();
    QTRY_COMPARE(page(), QStringLiteral("main"));
    // The main screen builds its sections once it has its size.
    QTRY_VERIFY(m_rig->window()->findChild<QObject *>(QStringLiteral("powerButton")));
    QVERIFY(!m_pages.contains(QStringLiteral("login")) && !m_pages.contains(QStringLiteral("lock")));
}

QTEST_MAIN(TestAppGate)
#include "tst_app_gate.moc"
