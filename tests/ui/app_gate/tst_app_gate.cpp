// SPDX-License-Identifier: MIT
// The root's gate: which page the window shows while the account and lock
// holders load, and as the session and the lock change.
#include "HeldSecureStore.h"

#include "services/account/AccountProvider.h"
#include "services/lock/LockProvider.h"
#include "services/lock/PinDigest.h"
#include "services/storage/KeyringStatus.h"

#include "support/AwaitTask.h"
#include "support/UiAppRig.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QtQuickTest/quicktest.h>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Starts the real application object on in-memory stores and a fake host, and watches the gate's
// page property. A test seeds the session and PIN it wants, may hold reads by key prefix, and only
// then calls startApp(), since the holders load from the store after that. startApp() notes the
// first page and connects recordPage(), so m_pages gathers the pages in order. This lets a test
// check both the page reached and that a page such as main was not shown on the way.
const QString kAccountKeys = QStringLiteral("halvex.account.");
const QString kLockKeys = QStringLiteral("lock_");
const QString kPin = QStringLiteral("2580");
} // namespace

class TestAppGate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedOutShowsSignIn();
    void lockedSessionShowsLockNeverMain();
    void correctPinOpensMainWrongPinStays();
    void signingOutWhileLockedShowsSignIn();
    void unlockedSessionShowsMain();
    void lockedKeyringOffersRetryAndAWayOn_data();
    void lockedKeyringOffersRetryAndAWayOn();
    void missingKeyringIsSaidAndIsNoLock();

    // Has to be a slot for connectNotifySignal() to find it by name. As a private slot it is also
    // run by Qt Test as a test of its own; init() has set m_gate to null by then, so page() just
    // reads an empty string.
    void recordPage();

private:
    void seedSession();
    void seedPin();
    void startApp(std::chrono::milliseconds secureStoreWait = std::chrono::seconds(15));
    bool click(const QString &name);
    QQuickItem *visibleItem(const QString &name) const;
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
    // Goes straight into the inner store, so seeding does not depend on any hold.
    AwaitTask::run(m_store->values.write(AccountProvider::AccessTokenKey, QStringLiteral("access-token")));
    AwaitTask::run(m_store->values.write(AccountProvider::RefreshTokenKey, QStringLiteral("refresh-token")));
}

void TestAppGate::seedPin()
{
    const QString salt = PinDigest::newSalt();
    AwaitTask::run(m_store->values.write(LockProvider::PinSaltKey, salt));
    // The digest must use the same salt that is stored beside it, or a later check of kPin would
    // not match.
    AwaitTask::run(m_store->values.write(LockProvider::PinHashKey, PinDigest::digest(kPin, salt)));
}

void TestAppGate::startApp(std::chrono::milliseconds secureStoreWait)
{
    m_rig->secureStoreWait = secureStoreWait;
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

QQuickItem *TestAppGate::visibleItem(const QString &name) const
{
    QQuickItem *item = m_rig->app->window()->findChild<QQuickItem *>(name);
    return item && item->isVisible() ? item : nullptr;
}

bool TestAppGate::click(const QString &name)
{
    QQuickItem *target = visibleItem(name);
    if (!target || !QQuickTest::qWaitForPolish(m_rig->app->window()))
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_rig->app->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// Guards the start with a locked keyring: the start waited behind the unlock
// prompt for minutes, and after Cancel every holder asked again, so the
// prompt came back. Now a cancelled prompt, or a keyring that does not
// answer in time, ends on the sign-in page with a message that offers Retry
// and a way on, and nothing asks the keyring again until Retry.
void TestAppGate::lockedKeyringOffersRetryAndAWayOn_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("retry");
    QTest::addRow("prompt cancelled, then retried") << true << true;
    QTest::addRow("no answer, then retried") << false << true;
    QTest::addRow("prompt cancelled, gone on without") << true << false;
}

void TestAppGate::lockedKeyringOffersRetryAndAWayOn()
{
    QFETCH(bool, answers);
    QFETCH(bool, retry);
    seedSession();
    if (answers) {
        m_store->values.failWith(SecureStoreResult::Status::AccessDenied);
    } else {
        m_store->hold(kAccountKeys);
        m_store->hold(kLockKeys);
    }
    // The keyring's reads when it was found locked: none may follow.
    qsizetype readsWhenLocked = -1;
    startApp(std::chrono::milliseconds(200));
    connect(&m_rig->app->keyring(), &KeyringStatus::changed, this, [&] {
        if (m_rig->app->keyring().state() == KeyringStatus::State::Locked && readsWhenLocked < 0)
            readsWhenLocked = m_store->reads.size();
    });
    if (m_rig->app->keyring().state() == KeyringStatus::State::Locked)
        readsWhenLocked = m_store->reads.size();

    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(visibleItem(QStringLiteral("keyringBanner")));
    QCOMPARE(visibleItem(QStringLiteral("keyringText"))->property("text").toString(),
             QStringLiteral("The system keyring is locked or didn't answer, so your saved sign-in and app lock "
                            "couldn't be read. Unlock the keyring, then retry."));
    QVERIFY(readsWhenLocked > 0);
    QTRY_VERIFY(m_rig->app->account().loaded());
    QCOMPARE(m_store->reads.size(), readsWhenLocked);

    if (!retry) {
        QVERIFY(click(QStringLiteral("keyringContinue")));
        QTRY_VERIFY(!visibleItem(QStringLiteral("keyringBanner")));
        QCOMPARE(page(), QStringLiteral("login"));
        QCOMPARE(m_store->reads.size(), readsWhenLocked);
        return;
    }
    // Unlocked meanwhile.
    m_store->values.failWith(SecureStoreResult::Status::Ok);
    m_store->releaseAll();
    QVERIFY(click(QStringLiteral("keyringRetry")));
    QTRY_COMPARE(page(), QStringLiteral("main"));
    QVERIFY(!visibleItem(QStringLiteral("keyringBanner")));
    QVERIFY(!m_pages.contains(QStringLiteral("lockError")));
}

// Guards a machine without any keyring: "the app lock couldn't be read"
// stood in front of a lock that was never set. Now the lock is simply off
// and the window says that the sign-in will not be remembered.
void TestAppGate::missingKeyringIsSaidAndIsNoLock()
{
    m_store->values.failWith(SecureStoreResult::Status::NoBackend);
    startApp();
    QTRY_COMPARE(page(), QStringLiteral("login"));
    QTRY_VERIFY(m_rig->app->lock().loaded());
    QVERIFY(!m_rig->app->lock().loadFailed());
    QTRY_VERIFY(visibleItem(QStringLiteral("keyringBanner")));
    QCOMPARE(visibleItem(QStringLiteral("keyringText"))->property("text").toString(),
             QStringLiteral("No system keyring is available, so your sign-in won't be remembered: you'll need to "
                            "sign in again after the client closes."));
    QVERIFY(!visibleItem(QStringLiteral("keyringRetry")));
    QVERIFY(!m_pages.contains(QStringLiteral("lockError")));
}

QTEST_MAIN(TestAppGate)
#include "tst_app_gate.moc"
