// SPDX-License-Identifier: MIT
#pragma once

#include "services/support/SupportTicketMessage.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// One ticket's messages, oldest first, known by their ids: a reload after a
// reply inserts the new message and leaves the others be. createdAt is an
// invalid date when the server sent none.
class SupportMessageListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SupportTicketConversation")

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, AuthorTypeRole, BodyRole, CreatedAtRole, IsUserRole, IsSystemRole };
    Q_ENUM(Role)

    explicit SupportMessageListModel(QObject *parent = nullptr);

    void replaceRows(const QList<SupportTicketMessage> &rows) { m_rows.replace(rows); }
    const QList<SupportTicketMessage> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const SupportTicketMessage &row) { return row.id; }

    RowStore<SupportTicketMessage> m_rows;
};
