// SPDX-License-Identifier: MIT
#include "CountedListModel.h"

// Builds a flat list model from a subclass's storedRowCount() and roleValue(), and turns row
// insertions, removals and resets into countChanged.
CountedListModel::CountedListModel(QObject *parent) : QAbstractListModel(parent)
{
    // Every change of the row count passes through one of these.
    connect(this, &QAbstractItemModel::rowsInserted, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &CountedListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CountedListModel::countChanged);
}

int CountedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : storedRowCount();
}

QVariant CountedListModel::data(const QModelIndex &index, int role) const
{
    // An index that is invalid, out of range or from another model yields an empty QVariant, so
    // roleValue() needs no bounds check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return roleValue(index.row(), role);
}
