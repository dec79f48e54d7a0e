// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/DeviceSession.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The account's signed-in sessions in server order. A session never used
// has an invalid lastUsedAt; ageFrom is the time its age is told from, and
// icon the platform icon its user agent names.
class SessionListModel : public RowListModel<DeviceSession>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SessionsController")

public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        DeviceLabelRole,
        IpAddressRole,
        UserAgentRole,
        CreatedAtRole,
        LastUsedAtRole,
        AgeFromRole,
        PlatformIconRole
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const DeviceSession &row) const override { return row.id; }
    QVariant roleValue(const DeviceSession &row, int role) const override;
};
