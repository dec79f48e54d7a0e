// SPDX-License-Identifier: MIT
#include "SupportTicketListModel.h"

QHash<int, QByteArray> SupportTicketListModel::roleNames() const
{
    return {{TicketIdRole, "ticketId"}, {NumberRole, "number"}, {SubjectRole, "subject"}, {StatusRole, "status"},
            {UpdatedAtRole, "updatedAt"}};
}

QVariant SupportTicketListModel::roleValue(const SupportTicketSummary &row, int role) const
{
    switch (role) {
    case TicketIdRole:
        return row.id;
    case NumberRole:
        return row.number;
    case SubjectRole:
        return row.subject;
    case StatusRole:
        return row.status;
    case UpdatedAtRole:
        return row.updatedAt.value_or(QDateTime());
    default:
        return {};
    }
}
