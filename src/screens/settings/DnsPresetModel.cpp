// SPDX-License-Identifier: MIT
#include "DnsPresetModel.h"

QHash<int, QByteArray> DnsPresetModel::roleNames() const
{
    return {{PresetIdRole, "presetId"}, {AddressRole, "address"}, {NameRole, "name"}};
}

QVariant DnsPresetModel::roleValue(const DnsPreset &row, int role) const
{
    switch (role) {
    case PresetIdRole:
        return row.id;
    case AddressRole:
        return row.address;
    case NameRole:
        return row.name;
    default:
        return {};
    }
}
