// SPDX-License-Identifier: MIT
#pragma once

#include "DeviceIdentity.h"
#include "services/account/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <optional>

class HostPlatform;
class SecureStore;

// Works out this machine's identity once per run. The host's machine
// identifier wins (kind "machine_guid"); without one, a random UUID v4 kept
// in the secure store under "hlv_device_id_v1" (kind "cookie") stands in,
// generated only when the store says there is none. A store that fails to
// answer is asked again a few times; if it still fails, the stored
// identifier is left alone (it may well be there), the identity goes out
// empty and the next request tries again. Callers that ask while the
// resolution runs share it, so at most one identifier is generated.
class DeviceIdService : public QObject {
    Q_OBJECT
public:
    static inline const QString StoreKey = QStringLiteral("hlv_device_id_v1");
    static inline const QString MachineGuidKind = QStringLiteral("machine_guid");
    static inline const QString CookieKind = QStringLiteral("cookie");

    static constexpr int ReadAttempts = 3;

    DeviceIdService(SecureStore &store, HostPlatform &host, QObject *parent = nullptr);

    // Pause between attempts to read the stored identifier.
    void setReadRetryDelay(std::chrono::milliseconds delay) { m_readRetryDelay = delay; }

    QCoro::Task<DeviceIdentity> get();

    // A random version-4 UUID in the lower-case 8-4-4-4-12 form.
    static QString newUuidV4();

private:
    QCoro::Task<DeviceIdentity> load();
    std::optional<DeviceIdentity> resolveHardwareId() const;
    QCoro::Task<DeviceIdentity> resolveUuidFallback();
    static DeviceIdentity makeIdentity(const QString &id, const QString &platform, const QString &kind);

    SecureStore &m_store;
    HostPlatform &m_host;
    std::chrono::milliseconds m_readRetryDelay{250};
    std::optional<DeviceIdentity> m_cached;
    std::optional<SharedTask<DeviceIdentity>> m_pending;
};
