// SPDX-License-Identifier: MIT
#pragma once

#include "ThirdPartyLibrary.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The libraries of the licences page, known by name.
class ThirdPartyLibraryModel : public RowListModel<ThirdPartyLibrary>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AboutInfo")

public:
    enum Role { NameRole = Qt::UserRole + 1, VersionRole, LicenceRole, UseRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const ThirdPartyLibrary &row) const override { return row.name; }
    QVariant roleValue(const ThirdPartyLibrary &row, int role) const override;
};
