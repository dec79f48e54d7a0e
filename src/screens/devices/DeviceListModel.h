// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/TunnelDevice.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The account's machines in server order.
class DeviceListModel : public RowListModel<TunnelDevice>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DevicesController")

public:
    enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, LastSeenRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const TunnelDevice &row) const override { return row.id; }
    QVariant roleValue(const TunnelDevice &row, int role) const override;
};
