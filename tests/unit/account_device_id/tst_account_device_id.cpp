// SPDX-License-Identifier: MIT
// Device identity: which source wins, the generated fallback and its
// persistence, and one shared resolution for simultaneous callers.
#include "services/device/DerivedMachineId.h"
#include "services/device/DeviceIdService.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AwaitTask.h"
#include "support/StubHostPlatform.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A store whose operations take a moment, as the system keyring's do, and
// that counts them.
class SlowSecureStore : public SecureStore {
public:
    QCoro::Task<SecureStoreResult> read(QString key) override
    {
        ++reads;
        co_await pause();
        co_return co_await inner.read(key);
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override
    {
        ++writes;
        co_await pause();
        co_return co_await inner.write(key, value);
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override { return inner.remove(key); }

    MemorySecureStore inner;
    int reads = 0;
    int writes = 0;

private:
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
};

// A store whose first reads fail, as a keyring still starting up does.
class FlakySecureStore : public SecureStore {
public:
    QCoro::Task<SecureStoreResult> read(QString key) override
    {
        ++reads;
        if (failuresLeft > 0) {
            --failuresLeft;
            co_return SecureStoreResult{SecureStoreResult::Status::OtherError, {}, QStringLiteral("not ready")};
        }
        co_return co_await inner.read(key);
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override
    {
        ++writes;
        return inner.write(key, value);
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override { return inner.remove(key); }

    MemorySecureStore inner;
    int failuresLeft = 0;
    int reads = 0;
    int writes = 0;
};

// A store whose backend breaks in an unforeseen way.
class ThrowingSecureStore : public SecureStore {
public:
    QCoro::Task<SecureStoreResult> read(QString) override
    {
        throw std::runtime_error("backend crashed");
        co_return {};
    }
    QCoro::Task<SecureStoreResult> write(QString, QString) override { co_return {}; }
    QCoro::Task<SecureStoreResult> remove(QString) override { co_return {}; }
};

const QRegularExpression UuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class TestAccountDeviceId : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // The host's identifier wins and the secure store is left alone.
    void machineIdentifierWins()
    {
        StubHostPlatform host(m_dir.path(), QStringLiteral("3f2a-machine"));
        MemorySecureStore store;
        store.failWith(SecureStoreResult::Status::AccessDenied); // any store access would show
        DeviceIdService service(store, host);
        const DeviceIdentity identity = AwaitTask::run(service.get());
        QCOMPARE(identity.deviceId, QStringLiteral("3f2a-machine"));
        QCOMPARE(identity.hwIdKind, QStringLiteral("machine_guid"));
        QCOMPARE(identity.platform, QStringLiteral("windows"));
        QVERIFY(identity.attestationProvider.isEmpty() && identity.attestationToken.isEmpty());
        store.failWith(SecureStoreResult::Status::Ok);
        QVERIFY(store.keys().isEmpty());
    }

    // Without a machine identifier a UUID v4 is generated once, stored, and
    // sent again by the next run.
    void generatedIdentifierPersists_data()
    {
        QTest::addColumn<bool>("emptyMachineId");
        QTest::addRow("no machine id") << false;
        QTest::addRow("empty machine id") << true;
    }

    void generatedIdentifierPersists()
    {
        QFETCH(bool, emptyMachineId);
        StubHostPlatform host(m_dir.path(), emptyMachineId ? std::optional<QString>(QString()) : std::nullopt);
        MemorySecureStore store;
        DeviceIdService firstRun(store, host);
        const DeviceIdentity first = AwaitTask::run(firstRun.get());
        QVERIFY2(UuidV4.match(first.deviceId).hasMatch(), qPrintable(first.deviceId));
        QCOMPARE(first.hwIdKind, QStringLiteral("cookie"));
        QCOMPARE(store.peek(QStringLiteral("hlv_device_id_v1")), first.deviceId);
        QVERIFY(!first.toJson().contains(QStringLiteral("attestation_provider")));
        QVERIFY(!first.toJson().contains(QStringLiteral("attestation_token")));

        DeviceIdService nextRun(store, host);
        QCOMPARE(AwaitTask::run(nextRun.get()), first);
    }

    // A store that fails to answer is asked again; one that keeps failing
    // is never overwritten (the identifier the server knows may be in it):
    // the identity goes out empty, and the next request tries again.
    void unreadableStoreKeepsTheStoredIdentifier()
    {
        StubHostPlatform host(m_dir.path());
        FlakySecureStore store;
        AwaitTask::run(store.inner.write(DeviceIdService::StoreKey, QStringLiteral("stored-id")));
        store.failuresLeft = DeviceIdService::ReadAttempts;
        DeviceIdService service(store, host);
        service.setReadRetryDelay(std::chrono::milliseconds(1));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^\\[account\\] device id unreadable: other_error")));
        const DeviceIdentity identity = AwaitTask::run(service.get());
        QVERIFY(identity.deviceId.isEmpty());
        QCOMPARE(store.reads, DeviceIdService::ReadAttempts);
        QCOMPARE(store.writes, 0);
        QCOMPARE(store.inner.peek(DeviceIdService::StoreKey), QStringLiteral("stored-id"));

        // The store answers now: the stored identifier, nothing new.
        QCOMPARE(AwaitTask::run(service.get()).deviceId, QStringLiteral("stored-id"));
        QCOMPARE(store.writes, 0);
    }

    // A read that fails once and then answers gives the stored identifier.
    void failedReadIsRetried()
    {
        StubHostPlatform host(m_dir.path());
        FlakySecureStore store;
        AwaitTask::run(store.inner.write(DeviceIdService::StoreKey, QStringLiteral("stored-id")));
        store.failuresLeft = 1;
        DeviceIdService service(store, host);
        service.setReadRetryDelay(std::chrono::milliseconds(1));
        const DeviceIdentity identity = AwaitTask::run(service.get());
        QCOMPARE(identity.deviceId, QStringLiteral("stored-id"));
        QCOMPARE(identity.hwIdKind, QStringLiteral("cookie"));
        QCOMPARE(store.reads, 2);
        QCOMPARE(store.writes, 0);
    }

    // A store that has no backend at all is not written to either.
    void storeWithoutBackendIsLeftAlone()
    {
        StubHostPlatform host(m_dir.path());
        MemorySecureStore store;
        store.failWith(SecureStoreResult::Status::NoBackend);
        DeviceIdService service(store, host);
        service.setReadRetryDelay(std::chrono::milliseconds(1));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^\\[account\\] device id unreadable: no_backend")));
        QVERIFY(AwaitTask::run(service.get()).deviceId.isEmpty());
        store.failWith(SecureStoreResult::Status::Ok);
        QVERIFY(store.keys().isEmpty());
    }

    // A failure outside the expected ones still yields an identity (empty).
    void unexpectedFailureGivesEmptyIdentity()
    {
        StubHostPlatform host(m_dir.path());
        ThrowingSecureStore store;
        DeviceIdService service(store, host);
        QTest::ignoreMessage(
            QtInfoMsg, QRegularExpression(QStringLiteral("^\\[account\\] device identity failed: backend crashed")));
        const DeviceIdentity identity = AwaitTask::run(service.get());
        QVERIFY(identity.deviceId.isEmpty());
        QVERIFY(identity.hwIdKind.isEmpty());
        QCOMPARE(identity.platform, QStringLiteral("windows"));
        QCOMPARE(identity.toJson().toJson(), QByteArray(R"({"device_id":"","platform":"windows","hw_id_kind":""})"));
    }

    // Two sign-ins starting together must not generate two identifiers.
    void simultaneousCallersShareOneResolution()
    {
        StubHostPlatform host(m_dir.path());
        SlowSecureStore store;
        DeviceIdService service(store, host);
        QCoro::Task<DeviceIdentity> first = service.get();
        QCoro::Task<DeviceIdentity> second = service.get();
        const DeviceIdentity a = AwaitTask::run(std::move(first));
        const DeviceIdentity b = AwaitTask::run(std::move(second));
        QVERIFY(!a.deviceId.isEmpty());
        QCOMPARE(a, b);
        QCOMPARE(store.reads, 1);
        QCOMPARE(store.writes, 1);
        QCOMPARE(host.machineIdReads(), 1);
        // Resolved once per run: later calls do not touch the store again.
        QCOMPARE(AwaitTask::run(service.get()), a);
        QCOMPARE(store.reads, 1);
    }

    // The id sent for a Linux machine id: derived for this application
    // (values computed independently with HMAC-SHA256), never the id itself.
    void derivedMachineId_data()
    {
        QTest::addColumn<QString>("machineId");
        QTest::addColumn<QString>("derived");
        QTest::newRow("machine id") << "0123456789abcdef0123456789abcdef"
                                    << "b3defc56-3553-40a1-a564-bae99eae2a5b";
        QTest::newRow("with its line break") << "4f1c2e8a9b7d6c5e3a2f1b0c9d8e7f6a\n"
                                             << "a95d6a48-68f1-4c0b-a65d-d370909aeee7";
        QTest::newRow("upper case") << "4F1C2E8A9B7D6C5E3A2F1B0C9D8E7F6A"
                                    << "a95d6a48-68f1-4c0b-a65d-d370909aeee7";
        QTest::newRow("too short") << "0123456789abcdef" << QString();
        QTest::newRow("not hexadecimal") << "0123456789abcdef0123456789abcdeg" << QString();
        QTest::newRow("too long") << "0123456789abcdef0123456789abcdef0" << QString();
        QTest::newRow("a space inside") << "0123456789abcdef 123456789abcdef" << QString();
        QTest::newRow("letters past f") << "0123456789abcdefghijklmnopqrstuv" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void derivedMachineId()
    {
        QFETCH(QString, machineId);
        QFETCH(QString, derived);
        const std::optional<QString> id = DerivedMachineId::derive(machineId);
        QCOMPARE(id.value_or(QString()), derived);
        if (id)
            QVERIFY(UuidV4.match(*id).hasMatch());
    }

    void uuidShape()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = DeviceIdService::newUuidV4();
            QVERIFY2(UuidV4.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }
};

QTEST_GUILESS_MAIN(TestAccountDeviceId)
#include "tst_account_device_id.moc"
