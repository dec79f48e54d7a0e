// SPDX-License-Identifier: MIT
#pragma once

#include "LocationServerEntry.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The servers of one country, cities in catalogue order.
class LocationServerModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LocationCountryModel")

public:
    // Starts above `Qt::UserRole`, clear of Qt's built-in roles. The names QML sees come from
    // `roleNames`, not from these identifiers.
    enum Role {
        ServerIdRole = Qt::UserRole + 1,
        CityRole,
        HostRole,
        HostnameRole,
        ScoreRole,
        JurisdictionRole,
        PingRole
    };
    Q_ENUM(Role)

    explicit LocationServerModel(QObject *parent = nullptr);

    // Takes the full list, not a change to it: a server left out of `rows` is no longer listed.
    void replaceRows(const QList<LocationServerEntry> &rows) { m_rows.replace(rows); }
    const QList<LocationServerEntry> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // Matches old rows to new ones by server id, so a changed ping or score still belongs to the
    // same row.
    static QString keyOf(const LocationServerEntry &row) { return row.id; }

    RowStore<LocationServerEntry> m_rows;
};
