// SPDX-License-Identifier: MIT
// The real keychain against a real gnome-keyring whose login collection is
// locked, on a session bus of the test's own where no unlock prompt can be
// shown (no prompter can start there), as on a desktop whose keyring stays
// locked after the prompt is cancelled.
#include "services/lock/LockProvider.h"
#include "services/storage/GuardedSecureStore.h"
#include "services/storage/KeychainSecureStore.h"
#include "services/storage/KeyringStatus.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "support/AwaitTask.h"
#include "support/FakeHostPlatform.h"
#include "support/OwnSessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

} // namespace

class TestKeyringLocked : public QObject {
    Q_OBJECT

public:
    explicit TestKeyringLocked(QString noBus) : m_noBus(std::move(noBus)) { }

private:
    const QString m_noBus;
    QTemporaryDir m_data;
    KeychainSecureStore m_keychain{QStringLiteral("halvex-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};

    // The daemon with a fresh login collection, unlocked by its password;
    // the reason when it could not be had.
    QString startKeyring()
    {
        // Its files and its control socket in folders of the test's own: a
        // keyring daemon the test session runs is neither met nor replaced.
        const QString runtime = m_data.filePath(QStringLiteral("run"));
        if (!QDir().mkpath(runtime)
            || !QFile::setPermissions(runtime,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QStringLiteral("no runtime folder");
        QProcess daemon;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        daemon.setProcessEnvironment(env);
        // The daemon it leaves behind keeps no pipe of ours open.
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!daemon.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon is needed (package gnome-keyring)");
        daemon.write("halvex-test");
        daemon.closeWriteChannel();
        daemon.waitForFinished(10000);
        QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
        if (!QTest::qWaitFor([&] { return names->isServiceRegistered(kSecrets).value(); }, 10000))
            return QStringLiteral("gnome-keyring-daemon did not appear on the bus");
        return {};
    }

    bool lockLogin()
    {
        QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
        const QDBusMessage reply =
            service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)}));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase()
    {
        if (!m_noBus.isEmpty())
            QSKIP(qPrintable(m_noBus));
        QVERIFY(m_data.isValid());
        const QString why = startKeyring();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Entries made while it is open: a session's token and a PIN.
        QVERIFY(AwaitTask::run(m_keychain.write(QStringLiteral("halvex.test.token"), QStringLiteral("t-1"))).ok());
        QVERIFY(AwaitTask::run(m_keychain.write(LockProvider::PinHashKey, QStringLiteral("digest"))).ok());
        QVERIFY(lockLogin());
    }

    // Locked, QtKeychain calls every stored entry absent: the client took a
    // stored session for none and a set PIN for no lock.
    void storedEntriesAreOutOfReachNotGone()
    {
        const SecureStoreResult read = AwaitTask::run(m_keychain.read(QStringLiteral("halvex.test.token")));
        QVERIFY2(read.status == SecureStoreResult::Status::AccessDenied,
                 qPrintable(SecureStoreResult::statusName(read.status) + QStringLiteral(": ") + read.error));
        QVERIFY(read.value.isEmpty());
    }

    // The lock does not open for a PIN it cannot read: it says so and waits
    // for a retry.
    void setPinIsNotTakenForNoLock()
    {
        MemoryPreferencesStore prefs;
        FakeHostPlatform host;
        KeyringStatus status;
        GuardedSecureStore store(m_keychain, status, std::chrono::seconds(10));
        LockProvider lock(prefs, store, host);
        AwaitTask::run(lock.load());
        QVERIFY(lock.loadFailed());
        QVERIFY(!lock.loaded());
        QCOMPARE(status.state(), KeyringStatus::State::Locked);
    }
};

int main(int argc, char **argv)
{
    OwnSessionBus bus(OwnSessionBus::Services::None);
    const QString noBus = bus.start();
    QCoreApplication app(argc, argv);
    TestKeyringLocked test(noBus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring_locked.moc"
