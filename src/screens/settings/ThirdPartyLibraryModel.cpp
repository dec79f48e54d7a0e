// SPDX-License-Identifier: MIT
#include "ThirdPartyLibraryModel.h"

QHash<int, QByteArray> ThirdPartyLibraryModel::roleNames() const
{
    return {{NameRole, "name"}, {VersionRole, "version"}, {LicenceRole, "licence"}, {UseRole, "use"}};
}

QVariant ThirdPartyLibraryModel::roleValue(const ThirdPartyLibrary &row, int role) const
{
    switch (role) {
    case NameRole:
        return row.name;
    case VersionRole:
        return row.version;
    case LicenceRole:
        return row.licence;
    case UseRole:
        return row.use;
    default:
        return {};
    }
}
