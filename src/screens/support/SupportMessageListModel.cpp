// SPDX-License-Identifier: MIT
#include "SupportMessageListModel.h"

QHash<int, QByteArray> SupportMessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {AuthorTypeRole, "authorType"}, {BodyRole, "body"},
            {CreatedAtRole, "createdAt"},  {IsUserRole, "isUser"},         {IsSystemRole, "isSystem"}};
}

QVariant SupportMessageListModel::roleValue(const SupportTicketMessage &row, int role) const
{
    switch (role) {
    case MessageIdRole:
        return row.id;
    case AuthorTypeRole:
        return row.authorType;
    case BodyRole:
        return row.body;
    case CreatedAtRole:
        return row.createdAt.value_or(QDateTime());
    case IsUserRole:
        return row.isUser();
    case IsSystemRole:
        return row.isSystem();
    default:
        return {};
    }
}
