// SPDX-License-Identifier: MIT
#include "UsageNodeModel.h"

UsageNodeModel::UsageNodeModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> UsageNodeModel::roleNames() const
{
    return {{NodeIdRole, "nodeId"},
            {LabelRole, "label"},
            {BytesRole, "bytes"},
            {BytesTextRole, "bytesText"},
            {FractionRole, "fraction"}};
}

QVariant UsageNodeModel::roleValue(int index, int role) const
{
    const UsageFigures::NodeRow &row = m_rows.at(index);
    switch (role) {
    case NodeIdRole:
        return row.nodeId;
    case LabelRole:
        return row.label;
    case BytesRole:
        return row.bytes;
    case BytesTextRole:
        return UsageFigures::formatBytes(row.bytes);
    case FractionRole:
        return row.fraction;
    default:
        return {};
    }
}
