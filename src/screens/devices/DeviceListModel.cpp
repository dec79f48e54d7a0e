// SPDX-License-Identifier: MIT
#include "DeviceListModel.h"

// Exposes the devices held in m_rows to QML: roleNames() gives each role the name a delegate uses,
// and roleValue() returns the matching field, or an invalid QVariant for an unknown role.
DeviceListModel::DeviceListModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {LastSeenRole, "lastSeen"}};
}

QVariant DeviceListModel::roleValue(int index, int role) const
{
    const TunnelDevice &row = m_rows.at(index);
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
