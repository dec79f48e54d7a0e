// SPDX-License-Identifier: MIT
#pragma once

#include "PolicyCategory.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The categories of the core's policy status in its order. hasOverride
// tells whether the user chose; inForce and effectiveAction are what
// applies after the user's choice.
class PolicyCategoryModel : public RowListModel<PolicyCategory>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by PolicyProvider")

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        DefaultActionRole,
        ServerEnabledRole,
        HasOverrideRole,
        ActionOverrideRole,
        RuleCountRole,
        InForceRole,
        EffectiveActionRole
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const PolicyCategory &row) const override { return row.code; }
    QVariant roleValue(const PolicyCategory &row, int role) const override;
};
