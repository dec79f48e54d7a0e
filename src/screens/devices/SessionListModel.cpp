// SPDX-License-Identifier: MIT
#include "SessionListModel.h"

#include "SessionPlatform.h"

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"}, {DeviceLabelRole, "deviceLabel"}, {IpAddressRole, "ipAddress"},
            {UserAgentRole, "userAgent"}, {CreatedAtRole, "createdAt"},     {LastUsedAtRole, "lastUsedAt"},
            {AgeFromRole, "ageFrom"},     {PlatformIconRole, "platformIcon"}};
}

QVariant SessionListModel::roleValue(const DeviceSession &row, int role) const
{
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
        return row.lastUsedAt.value_or(QDateTime());
    case AgeFromRole:
        return row.ageFrom();
    case PlatformIconRole:
        return sessionPlatformIcon(row.userAgent);
    default:
        return {};
    }
}
