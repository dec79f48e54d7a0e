// SPDX-License-Identifier: MIT
#include "DeviceIdService.h"

#include "services/account/ErrorLogText.h"
#include "services/host/HostPlatform.h"
#include "services/storage/SecureStore.h"
#include "util/ConsoleLog.h"

#include <QCoro/QCoroTimer>
#include <QRandomGenerator>

// Works out the identity on the first get() and answers from m_cached afterwards. load() prefers
// the host's machine id and otherwise falls back to the UUID kept in the secure store, while
// m_pending lets callers that arrive meanwhile await the same work. A std::exception or an
// unreadable store ends as an identity with an empty id, which is handed out but not cached.
DeviceIdService::DeviceIdService(SecureStore &store, HostPlatform &host, QObject *parent)
    : QObject(parent), m_store(store), m_host(host)
{
}

QCoro::Task<DeviceIdentity> DeviceIdService::get()
{
    if (m_cached)
        co_return DeviceIdentity(*m_cached); // a copy: co_return would move from the member
    if (!m_pending)
        m_pending = SharedTask<DeviceIdentity>::start(load());
    // load() resets m_pending before its result is delivered, so each caller awaits through its
    // own copy.
    const SharedTask<DeviceIdentity> pending = *m_pending;
    co_return co_await pending.result();
}

QCoro::Task<DeviceIdentity> DeviceIdService::load()
{
    // The service may be destroyed while the fallback is suspended; members are touched afterwards
    // only if this pointer is still set.
    QPointer<DeviceIdService> self(this);
    const QString platform = m_host.tag();
    DeviceIdentity resolved;
    try {
        if (std::optional<DeviceIdentity> hardware = resolveHardwareId()) {
            // Desktop platforms have no attestation service to ask.
            resolved = *hardware;
        } else {
            resolved = co_await resolveUuidFallback();
        }
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] device identity failed: %1").arg(ErrorLogText::of(error)));
        resolved = makeIdentity(QString(), platform, QString());
    }
    if (self) {
        // An identity that could not be worked out is asked for again.
        if (!resolved.deviceId.isEmpty())
            m_cached = resolved;
        // After a failure m_cached is still empty, so clearing this is what lets the next get()
        // start a new load().
        m_pending.reset();
    }
    co_return resolved;
}

std::optional<DeviceIdentity> DeviceIdService::resolveHardwareId() const
{
    const std::optional<QString> machineId = m_host.machineId();
    if (!machineId || machineId->isEmpty())
        return std::nullopt;
    return makeIdentity(*machineId, m_host.tag(), MachineGuidKind);
}

QCoro::Task<DeviceIdentity> DeviceIdService::resolveUuidFallback()
{
    // The store and host outlive this service (the account holder owns all
    // three), so nothing here depends on `this` after a suspension.
    SecureStore &store = m_store;
    const QString platform = m_host.tag();
    const std::chrono::milliseconds retryDelay = m_readRetryDelay;

    SecureStoreResult stored = co_await store.read(StoreKey);
    // The read above counts as the first attempt: with ReadAttempts at 3 this loops at most twice,
    // adding 500 ms of pauses at the default 250 ms. "Not found" is a real answer and ends the
    // loop.
    for (int attempt = 1; attempt < ReadAttempts && !stored.ok() && !stored.notFound(); ++attempt) {
        co_await QCoro::sleepFor(retryDelay);
        stored = co_await store.read(StoreKey);
    }
    if (!stored.ok() && !stored.notFound()) {
        // A new identifier written now could replace the one the server
        // already knows this machine by.
        consoleLog(QStringLiteral("[account] device id unreadable: %1 %2; none sent this time")
                       .arg(SecureStoreResult::statusName(stored.status), stored.error));
        co_return makeIdentity(QString(), platform, QString());
    }
    QString id = stored.ok() ? stored.value : QString();
    // An entry that exists but is empty is treated like a missing one.
    if (id.isEmpty()) {
        id = newUuidV4();
        const SecureStoreResult written = co_await store.write(StoreKey, id);
        // A failed write is only logged: the new id is still returned, though a later run may not
        // find it.
        if (!written.ok()) {
            consoleLog(QStringLiteral("[account] device id not saved: %1 %2")
                           .arg(SecureStoreResult::statusName(written.status), written.error));
        }
    }
    co_return makeIdentity(id, platform, CookieKind);
}

DeviceIdentity DeviceIdService::makeIdentity(const QString &id, const QString &platform, const QString &kind)
{
    DeviceIdentity result;
    result.deviceId = id;
    result.platform = platform;
    result.hwIdKind = kind;
    return result;
}

QString DeviceIdService::newUuidV4()
{
    quint8 bytes[16];
    for (quint8 &byte : bytes)
        byte = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
    // The high half of byte 6 becomes the version: 0xAB turns into 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // The top two bits of byte 8 become binary 10, the UUID variant: 0xFF turns into 0xBF.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString hex;
    // Padding to two digits (5 gives "05") keeps the text at 32 digits, which the fixed cuts below
    // rely on.
    for (const quint8 byte : bytes)
        hex += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}
