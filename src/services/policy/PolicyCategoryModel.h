// SPDX-License-Identifier: MIT
#pragma once

#include "PolicyCategory.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The categories of the core's policy status in its order. hasOverride
// tells whether the user chose; inForce and effectiveAction are what
// applies after the user's choice.
class PolicyCategoryModel : public CountedListModel {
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

    explicit PolicyCategoryModel(QObject *parent = nullptr);

    void replaceRows(const QList<PolicyCategory> &rows) { m_rows.replace(rows); }
    const QList<PolicyCategory> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const PolicyCategory &row) { return row.code; }

    RowStore<PolicyCategory> m_rows;
};
