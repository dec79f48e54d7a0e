// SPDX-License-Identifier: MIT
#pragma once

#include "DeviceIdentity.h"
#include "services/account/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class HostPlatform;
class SecureStore;

// Works out this machine's identity once per run. The host's machine
// identifier wins (kind "machine_guid"); without one, a random UUID v4 kept
// in the secure store under "hlv_device_id_v1" (kind "cookie") stands in,
// generated on first need and never replaced while it is readable. Callers
// that ask while the resolution runs share it, so at most one identifier
// is generated.
class DeviceIdService : public QObject
{
    Q_OBJECT
public:
    static inline const QString StoreKey = QStringLiteral("hlv_device_id_v1");
    static inline const QString MachineGuidKind = QStringLiteral("machine_guid");
    static inline const QString CookieKind = QStringLiteral("cookie");

    DeviceIdService(SecureStore &store, HostPlatform &host, QObject *parent = nullptr);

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
    std::optional<DeviceIdentity> m_cached;
    std::optional<SharedTask<DeviceIdentity>> m_pending;
};
