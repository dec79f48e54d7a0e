// SPDX-License-Identifier: MIT
#include "SupportTicketListModel.h"

SupportTicketListModel::SupportTicketListModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> SupportTicketListModel::roleNames() const
{
    return {{TicketIdRole, "ticketId"},
            {NumberRole, "number"},
            {SubjectRole, "subject"},
            {StatusRole, "status"},
            {UpdatedAtRole, "updatedAt"}};
}

QVariant SupportTicketListModel::roleValue(int index, int role) const
{
    const SupportTicketSummary &row = m_rows.at(index);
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
