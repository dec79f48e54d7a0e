// SPDX-License-Identifier: MIT
#include "LocationServerModel.h"

// Exposes one country's servers to QML: rows sit in `m_rows`, which reports changes through this
// model, `roleNames` gives the names delegates use, and `roleValue` answers for one row and role.
LocationServerModel::LocationServerModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> LocationServerModel::roleNames() const
{
    return {{ServerIdRole, "serverId"}, {CityRole, "city"},   {HostRole, "host"},
            {HostnameRole, "hostname"}, {ScoreRole, "score"}, {JurisdictionRole, "jurisdiction"},
            {PingRole, "ping"}};
}

QVariant LocationServerModel::roleValue(int index, int role) const
{
    const LocationServerEntry &row = m_rows.at(index);
    switch (role) {
    case ServerIdRole:
        return row.id;
    case CityRole:
        return row.city;
    case HostRole:
        return row.host;
    case HostnameRole:
        return row.hostname;
    case ScoreRole:
        return row.score;
    case JurisdictionRole:
        return row.jurisdiction;
    case PingRole:
        return row.ping;
    // An unknown role yields an invalid QVariant. A new role needs an entry in the enum, in
    // `roleNames` and here.
    default:
        return {};
    }
}
