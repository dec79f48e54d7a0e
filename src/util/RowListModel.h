// SPDX-License-Identifier: MIT
#pragma once

#include "CountedListModel.h"

#include <QList>
#include <QSet>
#include <QString>

// A list model over a list of value rows, each known by a key. replaceRows()
// brings the list to a new state in place: rows gone are removed, new rows
// inserted, rows that moved are moved, and a row whose value changed gets
// dataChanged; an untouched row emits nothing, so a delegate keeps its state
// (focus, an open menu) across a reload.
//
// A subclass gives the key of a row, the value of a role, and roleNames().
template <typename Row>
class RowListModel : public CountedListModel
{
public:
    using CountedListModel::CountedListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return roleValue(m_rows.at(index.row()), role);
    }

    const QList<Row> &rows() const { return m_rows; }

    // The row with this key, or -1.
    int indexOfKey(const QString &key, int from = 0) const
    {
        for (int i = from; i < m_rows.size(); ++i) {
            if (rowKey(m_rows.at(i)) == key)
                return i;
        }
        return -1;
    }

    void replaceRows(const QList<Row> &next)
    {
        if (!uniqueKeys(m_rows) || !uniqueKeys(next)) {
            // Without one key per row there is no telling which row became
            // which.
            beginResetModel();
            m_rows = next;
            endResetModel();
            return;
        }
        removeRowsMissingFrom(next);
        for (int i = 0; i < next.size(); ++i) {
            const QString key = rowKey(next.at(i));
            if (i < m_rows.size() && rowKey(m_rows.at(i)) == key) {
                setRow(i, next.at(i));
                continue;
            }
            const int from = indexOfKey(key, i + 1);
            if (from >= 0) {
                beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
                m_rows.move(from, i);
                endMoveRows();
                setRow(i, next.at(i));
            } else {
                beginInsertRows(QModelIndex(), i, i);
                m_rows.insert(i, next.at(i));
                endInsertRows();
            }
        }
    }

    // Changes one row's value; dataChanged only when it differs.
    void setRow(int i, const Row &row)
    {
        if (m_rows.at(i) == row)
            return;
        m_rows[i] = row;
        emit dataChanged(index(i), index(i));
    }

protected:
    virtual QString rowKey(const Row &row) const = 0;
    virtual QVariant roleValue(const Row &row, int role) const = 0;

private:
    bool uniqueKeys(const QList<Row> &rows) const
    {
        QSet<QString> keys;
        for (const Row &row : rows) {
            const QString key = rowKey(row);
            if (keys.contains(key))
                return false;
            keys.insert(key);
        }
        return true;
    }

    void removeRowsMissingFrom(const QList<Row> &next)
    {
        QSet<QString> kept;
        for (const Row &row : next)
            kept.insert(rowKey(row));
        for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
            if (kept.contains(rowKey(m_rows.at(last))))
                continue;
            int first = last;
            while (first > 0 && !kept.contains(rowKey(m_rows.at(first - 1))))
                --first;
            beginRemoveRows(QModelIndex(), first, last);
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
    }

    QList<Row> m_rows;
};
