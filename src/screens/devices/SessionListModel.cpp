// SPDX-License-Identifier: MIT
#include "SessionListModel.h"

#include "SessionPlatform.h"

// Exposes the sessions held in m_rows to QML by role. Most roles return a stored field, while the
// age's starting time and the platform icon are worked out from the row at each read. A new role
// needs its enum value, its name in roleNames() and its case in roleValue().
SessionListModel::SessionListModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"}, {DeviceLabelRole, "deviceLabel"},  {IpAddressRole, "ipAddress"},
            {UserAgentRole, "userAgent"}, {CreatedAtRole, "createdAt"},      {LastUsedAtRole, "lastUsedAt"},
            {AgeFromRole, "ageFrom"},     {PlatformIconRole, "platformIcon"}};
}

QVariant SessionListModel::roleValue(int index, int role) const
{
    const DeviceSession &row = m_rows.at(index);
    switch (role) {
    case SessionIdRole:
        return row.id;
    case DeviceLabelRole:
        return row.deviceLabel;
    case IpAddressRole:
        return row.ipAddress;
    case UserAgentRole:
        return row.userAgent;
    case CreatedAtRole:
        return row.createdAt;
    case LastUsedAtRole:
        // An unset time becomes an invalid QDateTime, so QML gets the same type for each row.
        return row.lastUsedAt.value_or(QDateTime());
    case AgeFromRole:
        return row.ageFrom();
    case PlatformIconRole:
        return sessionPlatformIcon(row.userAgent);
    default:
        return {};
    }
}
