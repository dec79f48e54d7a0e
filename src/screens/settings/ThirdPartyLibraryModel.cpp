// SPDX-License-Identifier: MIT
#include "ThirdPartyLibraryModel.h"

// Exposes the third-party library rows to views by role; the row store is tied to this model at
// construction and keyed by library name.
ThirdPartyLibraryModel::ThirdPartyLibraryModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> ThirdPartyLibraryModel::roleNames() const
{
    return {{NameRole, "name"}, {VersionRole, "version"}, {LicenceRole, "licence"}, {UseRole, "use"}};
}

QVariant ThirdPartyLibraryModel::roleValue(int index, int role) const
{
    const ThirdPartyLibrary &row = m_rows.at(index);
    switch (role) {
    case NameRole:
        return row.name;
    case VersionRole:
        return row.version;
    case LicenceRole:
        return row.licence;
    case UseRole:
        return row.use;
    // Roles not listed in roleNames() end here and yield an invalid QVariant.
    default:
        return {};
    }
}
