// SPDX-License-Identifier: MIT
#include "DeviceListModel.h"

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {LastSeenRole, "lastSeen"}};
}

QVariant DeviceListModel::roleValue(const TunnelDevice &row, int role) const
{
    switch (role) {
    case DeviceIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case LastSeenRole:
        return row.lastSeen;
    default:
        return {};
    }
}
