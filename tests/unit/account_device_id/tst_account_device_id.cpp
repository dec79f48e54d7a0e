// SPDX-License-Identifier: MIT
// Device identity: which source wins, the generated fallback and its
// persistence, and one shared resolution for simultaneous callers.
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
class SlowSecureStore : public SecureStore
{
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

// A store whose backend breaks in an unforeseen way.
class ThrowingSecureStore : public SecureStore
{
public:
    QCoro::Task<SecureStoreResult> read(QString) override
    {
        throw std::runtime_error("backend crashed");
        co_return {};
    }
    QCoro::Task<SecureStoreResult> write(QString, QString) override { co_return {}; }
    QCoro::Task<SecureStoreResult> remove(QString) override { co_return {}; }
};

const QRegularExpression UuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class TestAccountDeviceId : public QObject
{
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

    // An unreadable store means a new identifier; a failed write does not
    // stop this run from using it.
    void unreadableStoreGeneratesNewIdentifier()
    {
        StubHostPlatform host(m_dir.path());
        MemorySecureStore store;
        store.failWith(SecureStoreResult::Status::NoBackend);
        DeviceIdService service(store, host);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[account\\] device id not saved: no_backend")));
        const DeviceIdentity identity = AwaitTask::run(service.get());
        QVERIFY(UuidV4.match(identity.deviceId).hasMatch());
        QCOMPARE(identity.hwIdKind, QStringLiteral("cookie"));
    }

    // A failure outside the expected ones still yields an identity (empty).
    void unexpectedFailureGivesEmptyIdentity()
    {
        StubHostPlatform host(m_dir.path());
        ThrowingSecureStore store;
        DeviceIdService service(store, host);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[account\\] device identity failed: backend crashed")));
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
