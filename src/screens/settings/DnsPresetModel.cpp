// SPDX-License-Identifier: MIT
#include "DnsPresetModel.h"

// Exposes the DNS presets to views by role, reading each value from the row store that the
// constructor ties to this model.
DnsPresetModel::DnsPresetModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> DnsPresetModel::roleNames() const
{
    return {{PresetIdRole, "presetId"}, {AddressRole, "address"}, {NameRole, "name"}};
}

QVariant DnsPresetModel::roleValue(int index, int role) const
{
    const DnsPreset &row = m_rows.at(index);
    switch (role) {
    case PresetIdRole:
        return row.id;
    case AddressRole:
        return row.address;
    case NameRole:
        return row.name;
    // A role outside the enum, such as Qt::DisplayRole, gets an invalid QVariant.
    default:
        return {};
    }
}
