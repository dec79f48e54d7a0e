// SPDX-License-Identifier: MIT
#include "DeviceRegistry.h"

#include "Secrets.h"

// Finds a returning device by its client identifier and refreshes it, or appends a new record if
// the limit allows; the caller owns the account and any locking.
bool DeviceRegistry::admit(Account &account, const ClientIdentity &identity, int limit, const QDateTime &now)
{
    if (identity.deviceId.isEmpty())
        return true;
    for (Device &device : account.devices) {
        if (device.clientDeviceId == identity.deviceId) {
            device.lastSeen = now;
            if (!identity.deviceLabel.isEmpty())
                device.name = identity.deviceLabel.left(120);
            return true;
        }
    }
    // Known devices have returned above, so a full account still admits them. With limit 3 and
    // three devices, a fourth is refused.
    if (static_cast<int>(account.devices.size()) >= limit)
        return false;
    Device device;
    device.id = Secrets::randomId(QStringLiteral("dev_"));
    device.clientDeviceId = identity.deviceId.left(200);
    device.name = identity.deviceLabel.left(120);
    device.platform = identity.platform.left(40);
    device.hwIdKind = identity.hwIdKind.left(40);
    device.createdAt = now;
    device.lastSeen = now;
    account.devices.push_back(device);
    return true;
}
