// SPDX-License-Identifier: MIT
// The real keychain where the session bus has no Secret Service: a desktop
// without a keyring daemon. The bus is the test's own, made before Qt
// starts, so nothing on the machine's bus can answer.
#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/lock/LockProvider.h"
#include "services/storage/GuardedSecureStore.h"
#include "services/storage/KeychainSecureStore.h"
#include "services/storage/KeyringStatus.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"
#include "support/FakeHostPlatform.h"
#include "support/OwnSessionBus.h"
#include "support/StubHostPlatform.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

class TestKeyringAbsent : public QObject {
    Q_OBJECT

public:
    explicit TestKeyringAbsent(QString noBus) : m_noBus(std::move(noBus)) { }

private:
    const QString m_noBus;
    KeychainSecureStore m_keychain{QStringLiteral("halvex-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};

private slots:
    void initTestCase()
    {
        if (!m_noBus.isEmpty())
            QSKIP(qPrintable(m_noBus));
        const QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
        QVERIFY(names);
        QVERIFY(!names->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());
    }

    // QtKeychain calls this "other error" with D-Bus's text; taken as that,
    // the absence of any keyring looked like a keyring that failed.
    void everyOperationSaysThereIsNoKeyring_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addRow("read") << QStringLiteral("read");
        QTest::addRow("write") << QStringLiteral("write");
        QTest::addRow("remove") << QStringLiteral("remove");
    }

    void everyOperationSaysThereIsNoKeyring()
    {
        QFETCH(QString, operation);
        const QString key = QStringLiteral("halvex.test.entry");
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("\\[secure_store\\] .*no keychain available.*")));
        SecureStoreResult result;
        if (operation == QLatin1String("read"))
            result = AwaitTask::run(m_keychain.read(key));
        else if (operation == QLatin1String("write"))
            result = AwaitTask::run(m_keychain.write(key, QStringLiteral("pw-7f3Kq")));
        else
            result = AwaitTask::run(m_keychain.remove(key));
        QVERIFY2(result.status == SecureStoreResult::Status::NoBackend,
                 qPrintable(SecureStoreResult::statusName(result.status) + QStringLiteral(": ") + result.error));
        QVERIFY(!result.error.contains(QStringLiteral("pw-7f3Kq")));
    }

    // A PIN lives only in the keyring, so without one no lock was ever set:
    // the lock used to report "couldn't be read" and hide everything behind
    // a page for a lock that does not exist.
    void noKeyringIsNoLock()
    {
        MemoryPreferencesStore prefs;
        FakeHostPlatform host;
        LockProvider lock(prefs, m_keychain, host);
        AwaitTask::run(lock.load());
        QVERIFY(lock.loaded());
        QVERIFY(!lock.loadFailed());
        QVERIFY(!lock.pinSet());
        QVERIFY(!lock.locked());
    }

    // What the window tells the user follows from the real keychain's answer.
    void keyringStatusSaysMissing()
    {
        KeyringStatus status;
        GuardedSecureStore store(m_keychain, status, std::chrono::seconds(10));
        const SecureStoreResult written =
            AwaitTask::run(store.write(QStringLiteral("halvex.test.entry"), QStringLiteral("v")));
        QCOMPARE(written.status, SecureStoreResult::Status::NoBackend);
        QCOMPARE(status.state(), KeyringStatus::State::Missing);
    }

    // Signing in without a keyring: the user is signed in for this run, no
    // lock stands in the way, the tokens are written nowhere else (never in
    // plain text), and the next start is signed out, as the window said.
    void signInLastsForThisRunOnly()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        HalvexFFI ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
        HalvexBridge bridge{ffi};
        QTemporaryDir folder;
        StubHostPlatform host(folder.path(), QStringLiteral("keyring-absent-machine"));
        MemoryPreferencesStore prefs;
        KeyringStatus status;
        GuardedSecureStore store(m_keychain, status, std::chrono::seconds(10));
        AccountProviderSettings settings;
        settings.defaultBaseUrl = server.apiBaseUrl();

        AccountProvider account(prefs, store, bridge, host, {}, settings);
        AwaitTask::run(account.load());
        QVERIFY(AwaitTask::run(account.registerAccount(QStringLiteral("nokeyring@example.com"), QStringLiteral("en"),
                                                       QStringLiteral("correct horse 1"))));
        QVERIFY(account.signedIn());
        QCOMPARE(status.state(), KeyringStatus::State::Missing);
        LockProvider lock(prefs, store, host);
        AwaitTask::run(lock.load());
        QVERIFY(lock.loaded());
        QVERIFY(!lock.loadFailed());

        const QString refresh = account.session()->refreshToken;
        QVERIFY(!refresh.isEmpty());
        for (const QString &key : prefs.keys())
            QVERIFY2(!prefs.value(key).toString().contains(refresh), qPrintable(key));
        QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(refresh.toUtf8()), qPrintable(file.fileName()));
        }

        AccountProvider next(prefs, store, bridge, host, {}, settings);
        AwaitTask::run(next.load());
        QVERIFY(next.loaded());
        QVERIFY(!next.signedIn());
    }
};

int main(int argc, char **argv)
{
    OwnSessionBus bus(OwnSessionBus::Services::None);
    const QString noBus = bus.start();
    QCoreApplication app(argc, argv);
    TestKeyringAbsent test(noBus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring_absent.moc"
