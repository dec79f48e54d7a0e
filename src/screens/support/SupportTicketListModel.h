// SPDX-License-Identifier: MIT
#pragma once

#include "services/support/SupportTicketSummary.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The user's tickets in server order. updatedAt is an invalid date when the
// server sent none.
class SupportTicketListModel : public RowListModel<SupportTicketSummary>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SupportTicketList")

public:
    enum Role { TicketIdRole = Qt::UserRole + 1, NumberRole, SubjectRole, StatusRole, UpdatedAtRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const SupportTicketSummary &row) const override { return row.id; }
    QVariant roleValue(const SupportTicketSummary &row, int role) const override;
};
