// SPDX-License-Identifier: MIT
#include "SupportMessageListModel.h"

// Serves one ticket's messages to QML views: the row store holds them by id and roleValue reads a
// field, or asks the message whether the user or the system wrote it.
SupportMessageListModel::SupportMessageListModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> SupportMessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {AuthorTypeRole, "authorType"}, {BodyRole, "body"},
            {CreatedAtRole, "createdAt"}, {IsUserRole, "isUser"},         {IsSystemRole, "isSystem"}};
}

QVariant SupportMessageListModel::roleValue(int index, int role) const
{
    const SupportTicketMessage &row = m_rows.at(index);
    switch (role) {
    case MessageIdRole:
        return row.id;
    case AuthorTypeRole:
        return row.authorType;
    case BodyRole:
        return row.body;
    case CreatedAtRole:
        // A missing time becomes an invalid QDateTime, so the role has the same type in every row.
        return row.createdAt.value_or(QDateTime());
    case IsUserRole:
        return row.isUser();
    case IsSystemRole:
        return row.isSystem();
    default:
        return {};
    }
}
