// SPDX-License-Identifier: MIT
#include "LocationServerModel.h"

QHash<int, QByteArray> LocationServerModel::roleNames() const
{
    return {{ServerIdRole, "serverId"},         {CityRole, "city"},   {HostRole, "host"},
            {HostnameRole, "hostname"},         {ScoreRole, "score"}, {JurisdictionRole, "jurisdiction"},
            {PingRole, "ping"}};
}

QVariant LocationServerModel::roleValue(const LocationServerEntry &row, int role) const
{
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
    default:
        return {};
    }
}
