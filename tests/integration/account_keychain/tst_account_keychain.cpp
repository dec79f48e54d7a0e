// SPDX-License-Identifier: MIT
// The product's secure store against a real Secret Service.
#include "services/storage/KeychainSecureStore.h"
#include "support/AwaitTask.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QUuid>

// Drives the store's asynchronous read, write and remove calls to their end through AwaitTask and
// compares the statuses and values they give. The environment decides which slots run: the round
// trip and the key separation need a Secret Service, withoutSecretService needs its absence, and
// the error table runs in both cases. The slots share one store object under a random service
// name, so those that write to a reachable service remove their entries again.
class TestAccountKeychain : public QObject {
    Q_OBJECT

private:
    // A service name of its own, so runs never meet the product's entries.
    KeychainSecureStore m_store{QStringLiteral("halvex-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};

    // A service that the bus can start on demand counts as reachable too. Otherwise
    // withoutSecretService could run on a machine where its first call brings the keychain up.
    static bool secretServiceReachable()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        const QString name = QStringLiteral("org.freedesktop.secrets");
        if (bus.interface()->isServiceRegistered(name))
            return true;
        return bus.interface()->activatableServiceNames().value().contains(name);
    }

private slots:
    // Every keychain error has its own status; none reads as success.
    void errorMapping_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        using S = SecureStoreResult::Status;
        QTest::addRow("no error") << int(QKeychain::NoError) << int(S::Ok);
        QTest::addRow("not found") << int(QKeychain::EntryNotFound) << int(S::NotFound);
        // The two kinds of denial share one status, as do the two ways of having no backend below.
        QTest::addRow("denied by user") << int(QKeychain::AccessDeniedByUser) << int(S::AccessDenied);
        QTest::addRow("denied") << int(QKeychain::AccessDenied) << int(S::AccessDenied);
        QTest::addRow("no backend") << int(QKeychain::NoBackendAvailable) << int(S::NoBackend);
        QTest::addRow("not implemented") << int(QKeychain::NotImplemented) << int(S::NoBackend);
        QTest::addRow("could not delete") << int(QKeychain::CouldNotDeleteEntry) << int(S::OtherError);
        QTest::addRow("other") << int(QKeychain::OtherError) << int(S::OtherError);
    }

    void errorMapping()
    {
        QFETCH(int, error);
        QFETCH(int, status);
        // The enums travel through the table as int, which needs no metatype registration, and the
        // error is cast back here.
        QCOMPARE(int(KeychainSecureStore::statusOf(QKeychain::Error(error))), status);
    }

    void roundTrip()
    {
        if (!secretServiceReachable())
            QSKIP("no Secret Service on the session bus (run under scripts/test.sh)");
        const QString key = QStringLiteral("halvex.account.refresh_token");
        // The letters outside ASCII show that the text survives its encoding, and the UUID makes
        // the value unique to this run.
        const QString secret = QStringLiteral("rt-ünïcode-✓-") + QUuid::createUuid().toString();

        // Nothing was written under this random service name yet, so the read must report
        // NotFound, not an empty success.
        const SecureStoreResult missing = AwaitTask::run(m_store.read(key));
        QCOMPARE(missing.status, SecureStoreResult::Status::NotFound);
        QVERIFY(missing.value.isEmpty());

        QVERIFY(AwaitTask::run(m_store.write(key, QStringLiteral("first"))).ok());
        // The second write to the same key must replace the first, so the read below has to give
        // the secret and not "first".
        QVERIFY(AwaitTask::run(m_store.write(key, secret)).ok());
        const SecureStoreResult read = AwaitTask::run(m_store.read(key));
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.value, secret);

        // Another store object of the same service sees the same entry.
        KeychainSecureStore again(m_store.service());
        QCOMPARE(AwaitTask::run(again.read(key)).value, secret);

        QVERIFY(AwaitTask::run(m_store.remove(key)).ok());
        // Had a value survived under the key, this read would find it.
        QCOMPARE(AwaitTask::run(m_store.read(key)).status, SecureStoreResult::Status::NotFound);
    }

    // Without any keychain the store fails with a status, never a fallback
    // file and never a hang.
    void withoutSecretService()
    {
        if (secretServiceReachable())
            QSKIP("a Secret Service is reachable here");
        const SecureStoreResult write =
            AwaitTask::run(m_store.write(QStringLiteral("k"), QStringLiteral("secret")), 20000);
        QVERIFY(!write.ok());
        QVERIFY(!write.error.isEmpty());
        const SecureStoreResult read = AwaitTask::run(m_store.read(QStringLiteral("k")), 20000);
        QVERIFY(!read.ok());
        QVERIFY(read.value.isEmpty());
    }

    // Keys are separate entries.
    void separateKeys()
    {
        if (!secretServiceReachable())
            QSKIP("no Secret Service on the session bus (run under scripts/test.sh)");
        // Both entries are written before either is read. If the key were ignored, "2" would
        // overwrite "1" and the first read would fail.
        QVERIFY(AwaitTask::run(m_store.write(QStringLiteral("a"), QStringLiteral("1"))).ok());
        QVERIFY(AwaitTask::run(m_store.write(QStringLiteral("b"), QStringLiteral("2"))).ok());
        QCOMPARE(AwaitTask::run(m_store.read(QStringLiteral("a"))).value, QStringLiteral("1"));
        QCOMPARE(AwaitTask::run(m_store.read(QStringLiteral("b"))).value, QStringLiteral("2"));
        // Clean-up only, so the results are not checked.
        AwaitTask::run(m_store.remove(QStringLiteral("a")));
        AwaitTask::run(m_store.remove(QStringLiteral("b")));
    }
};

QTEST_GUILESS_MAIN(TestAccountKeychain)
#include "tst_account_keychain.moc"
