// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCountryEntry.h"
#include "LocationServerModel.h"
#include "services/account/LocationCountry.h"
#include "util/RowStore.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

// The catalogue's countries by best score, highest first, each with a model
// of its servers. A new catalogue or a new set of pings updates the rows in
// place, so only the countries and servers whose values changed notify.
class LocationCountryModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by LocationsViewModel")

public:
    enum Role { CodeRole = Qt::UserRole + 1, NodeCountRole, BestScoreRole, ServerCountRole, BestPingRole, ServersRole };
    Q_ENUM(Role)

    explicit LocationCountryModel(QObject *parent = nullptr);

    void replaceRows(const QList<LocationCountryEntry> &rows) { m_rows.replace(rows); }
    const QList<LocationCountryEntry> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

    // Pings are by server id: milliseconds, negative for a failure.
    void setCatalogue(const QList<LocationCountry> &catalogue, const QHash<QString, int> &pings);
    // The servers of the country with this code; null for an unknown one.
    LocationServerModel *servers(const QString &code) const { return m_servers.value(code); }

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const LocationCountryEntry &row) { return row.code; }
    LocationServerModel *serverModel(const QString &code);
    void dropServerModelsNotIn(const QList<LocationCountry> &catalogue);

    QHash<QString, LocationServerModel *> m_servers;
    RowStore<LocationCountryEntry> m_rows;
};
