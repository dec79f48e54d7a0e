// SPDX-License-Identifier: MIT
#pragma once

#include "UsageFigures.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The usage by server: highest total first (UsageFigures::topNodes), each
// with its label, its total as text and its share of the first row's total.
class UsageNodeModel : public RowListModel<UsageFigures::NodeRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by StatsController")

public:
    enum Role { NodeIdRole = Qt::UserRole + 1, LabelRole, BytesRole, BytesTextRole, FractionRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const UsageFigures::NodeRow &row) const override { return row.nodeId; }
    QVariant roleValue(const UsageFigures::NodeRow &row, int role) const override;
};
