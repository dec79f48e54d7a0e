// SPDX-License-Identifier: MIT
// AccountProvider's devices, sessions and usage: one-line forwards to the
// classes that own them, all on the holder's one authenticated path.
#include "AccountProvider.h"

// Each helper is built on first use from a reference to this holder and then kept in its member,
// so later calls get the same object. The forwards below hand back the helper's task as it is,
// without awaiting it or handling its errors here.
const AccountDevices &AccountProvider::devices()
{
    if (!m_devices)
        m_devices = std::make_unique<AccountDevices>(*this);
    return *m_devices;
}

const AccountSessions &AccountProvider::sessions()
{
    if (!m_sessions)
        m_sessions = std::make_unique<AccountSessions>(*this);
    return *m_sessions;
}

const AccountUsage &AccountProvider::usage()
{
    if (!m_usage)
        m_usage = std::make_unique<AccountUsage>(*this);
    return *m_usage;
}

// These forwards are plain functions, not coroutines, so the helper is created during the call
// itself.
QCoro::Task<QList<TunnelDevice>> AccountProvider::listDevices() { return devices().list(); }
QCoro::Task<bool> AccountProvider::deleteDevice(const QString &id) { return devices().remove(id); }
QCoro::Task<QList<DeviceSession>> AccountProvider::listSessions() { return sessions().list(); }
QCoro::Task<bool> AccountProvider::revokeSession(const QString &id) { return sessions().revoke(id); }
QCoro::Task<UsageReport> AccountProvider::getUsage(const QString &period) { return usage().report(period); }
QCoro::Task<QList<UsageByNode>> AccountProvider::getUsageByNode(const QString &period)
{
    return usage().byNode(period);
}
