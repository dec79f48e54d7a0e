// SPDX-License-Identifier: MIT
#pragma once

#include "CountedListModel.h"

#include <QList>
#include <QSet>
#include <QString>

// The rows of a CountedListModel: a list of value rows, each known by a
// key. replace() brings the list to a new state in place: rows gone are
// removed, new rows inserted, rows that moved are moved, and a row whose
// value changed gets dataChanged; an untouched row emits nothing, so a
// delegate keeps its state (focus, an open menu) across a reload. A list in
// which a key repeats is reset instead, as there is no telling which row
// became which.
//
// A member of the model rather than a base class, so that the model's own
// base stays a plain QObject type that the QML tools can follow.
template<typename Row>
class RowStore {
public:
    using KeyOf = QString (*)(const Row &);

    RowStore(CountedListModel &model, KeyOf keyOf) : m_model(model), m_keyOf(keyOf) { }

    int size() const { return int(m_rows.size()); }
    const Row &at(int i) const { return m_rows.at(i); }
    const QList<Row> &rows() const { return m_rows; }

    // The row with this key, or -1.
    int indexOfKey(const QString &key, int from = 0) const
    {
        for (int i = from; i < m_rows.size(); ++i) {
            if (m_keyOf(m_rows.at(i)) == key)
                return i;
        }
        return -1;
    }

    void replace(const QList<Row> &next)
    {
        if (!uniqueKeys(m_rows) || !uniqueKeys(next)) {
            m_model.beginResetModel();
            m_rows = next;
            m_model.endResetModel();
            return;
        }
        removeRowsMissingFrom(next);
        for (int i = 0; i < next.size(); ++i) {
            const QString key = m_keyOf(next.at(i));
            if (i < m_rows.size() && m_keyOf(m_rows.at(i)) == key) {
                set(i, next.at(i));
                continue;
            }
            const int from = indexOfKey(key, i + 1);
            if (from >= 0) {
                m_model.beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
                m_rows.move(from, i);
                m_model.endMoveRows();
                set(i, next.at(i));
            } else {
                m_model.beginInsertRows(QModelIndex(), i, i);
                m_rows.insert(i, next.at(i));
                m_model.endInsertRows();
            }
        }
    }

    // Changes one row's value; dataChanged only when it differs.
    void set(int i, const Row &row)
    {
        if (m_rows.at(i) == row)
            return;
        m_rows[i] = row;
        const QModelIndex changed = m_model.index(i, 0);
        emit m_model.dataChanged(changed, changed);
    }

private:
    bool uniqueKeys(const QList<Row> &rows) const
    {
        QSet<QString> keys;
        for (const Row &row : rows) {
            const QString key = m_keyOf(row);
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
            kept.insert(m_keyOf(row));
        for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
            if (kept.contains(m_keyOf(m_rows.at(last))))
                continue;
            int first = last;
            while (first > 0 && !kept.contains(m_keyOf(m_rows.at(first - 1))))
                --first;
            m_model.beginRemoveRows(QModelIndex(), first, last);
            m_rows.remove(first, last - first + 1);
            m_model.endRemoveRows();
            last = first;
        }
    }

    CountedListModel &m_model;
    KeyOf m_keyOf;
    QList<Row> m_rows;
};
