// SPDX-License-Identifier: MIT
#include "UsageNodeModel.h"

QHash<int, QByteArray> UsageNodeModel::roleNames() const
{
    return {{NodeIdRole, "nodeId"},
            {LabelRole, "label"},
            {BytesRole, "bytes"},
            {BytesTextRole, "bytesText"},
            {FractionRole, "fraction"}};
}

QVariant UsageNodeModel::roleValue(const UsageFigures::NodeRow &row, int role) const
{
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
