// SPDX-License-Identifier: MIT
#pragma once

#include "LocationServerEntry.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The servers of one country, cities in catalogue order.
class LocationServerModel : public RowListModel<LocationServerEntry>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LocationCountryModel")

public:
    enum Role { ServerIdRole = Qt::UserRole + 1, CityRole, HostRole, HostnameRole, ScoreRole, JurisdictionRole, PingRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const LocationServerEntry &row) const override { return row.id; }
    QVariant roleValue(const LocationServerEntry &row, int role) const override;
};
