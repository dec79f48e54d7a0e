// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCountryEntry.h"
#include "LocationServerModel.h"
#include "services/account/LocationCountry.h"
#include "util/RowListModel.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

// The catalogue's countries by best score, highest first, each with a model
// of its servers. A new catalogue or a new set of pings updates the rows in
// place, so only the countries and servers whose values changed notify.
class LocationCountryModel : public RowListModel<LocationCountryEntry>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by LocationsViewModel")

public:
    enum Role { CodeRole = Qt::UserRole + 1, NodeCountRole, BestScoreRole, ServerCountRole, BestPingRole, ServersRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

    // Pings are by server id: milliseconds, negative for a failure.
    void setCatalogue(const QList<LocationCountry> &catalogue, const QHash<QString, int> &pings);
    // The servers of the country with this code; null for an unknown one.
    LocationServerModel *servers(const QString &code) const { return m_servers.value(code); }

protected:
    QString rowKey(const LocationCountryEntry &row) const override { return row.code; }
    QVariant roleValue(const LocationCountryEntry &row, int role) const override;

private:
    LocationServerModel *serverModel(const QString &code);
    void dropServerModelsNotIn(const QList<LocationCountry> &catalogue);

    QHash<QString, LocationServerModel *> m_servers;
};
