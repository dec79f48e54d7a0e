// SPDX-License-Identifier: MIT
#pragma once

#include "UsageFigures.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The usage by server: highest total first (UsageFigures::topNodes), each
// with its label, its total as text and its share of the first row's total.
class UsageNodeModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by StatsController")

public:
    enum Role { NodeIdRole = Qt::UserRole + 1, LabelRole, BytesRole, BytesTextRole, FractionRole };
    Q_ENUM(Role)

    explicit UsageNodeModel(QObject *parent = nullptr);

    void replaceRows(const QList<UsageFigures::NodeRow> &rows) { m_rows.replace(rows); }
    const QList<UsageFigures::NodeRow> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const UsageFigures::NodeRow &row) { return row.nodeId; }

    RowStore<UsageFigures::NodeRow> m_rows;
};
