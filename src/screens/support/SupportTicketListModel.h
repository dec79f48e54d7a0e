// SPDX-License-Identifier: MIT
#pragma once

#include "services/support/SupportTicketSummary.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The user's tickets in server order. updatedAt is an invalid date when the
// server sent none.
class SupportTicketListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SupportTicketList")

public:
    enum Role { TicketIdRole = Qt::UserRole + 1, NumberRole, SubjectRole, StatusRole, UpdatedAtRole };
    Q_ENUM(Role)

    explicit SupportTicketListModel(QObject *parent = nullptr);

    void replaceRows(const QList<SupportTicketSummary> &rows) { m_rows.replace(rows); }
    const QList<SupportTicketSummary> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const SupportTicketSummary &row) { return row.id; }

    RowStore<SupportTicketSummary> m_rows;
};
