// SPDX-License-Identifier: MIT
#pragma once

#include "services/support/SupportTicketMessage.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// One ticket's messages, oldest first, known by their ids: a reload after a
// reply inserts the new message and leaves the others be. createdAt is an
// invalid date when the server sent none.
class SupportMessageListModel : public RowListModel<SupportTicketMessage>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SupportTicketConversation")

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, AuthorTypeRole, BodyRole, CreatedAtRole, IsUserRole, IsSystemRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const SupportTicketMessage &row) const override { return row.id; }
    QVariant roleValue(const SupportTicketMessage &row, int role) const override;
};
