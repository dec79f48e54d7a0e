// SPDX-License-Identifier: MIT
#pragma once

#include "SupportTicketMessage.h"
#include "SupportTicketSummary.h"

#include <QJsonObject>
#include <QList>

// A ticket with its conversation in the order received.
struct SupportTicketThread {
    SupportTicketSummary ticket;
    QList<SupportTicketMessage> messages;

    // "ticket" absent or null: a summary of defaults; "messages" absent or
    // null: none. Throws ResponseTypeException for members of the wrong kind.
    static SupportTicketThread fromJson(const QJsonObject &json);

    bool isClosed() const { return ticket.status == QLatin1String("closed"); }
};
