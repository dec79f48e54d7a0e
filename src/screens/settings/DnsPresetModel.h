// SPDX-License-Identifier: MIT
#pragma once

#include "DnsPreset.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The DNS presets in the order the picker lists them.
class DnsPresetModel : public RowListModel<DnsPreset>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DnsPresets")

public:
    enum Role { PresetIdRole = Qt::UserRole + 1, AddressRole, NameRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const DnsPreset &row) const override { return row.id; }
    QVariant roleValue(const DnsPreset &row, int role) const override;
};
