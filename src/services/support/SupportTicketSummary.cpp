// SPDX-License-Identifier: MIT
#include "SupportTicketSummary.h"

#include "SupportFields.h"
#include "services/account/ResponseTypeException.h"

#include <QJsonArray>

SupportTicketSummary SupportTicketSummary::fromJson(const QJsonObject &json)
{
    SupportTicketSummary summary;
    summary.id = SupportFields::text(json, QStringLiteral("id"));
    summary.number = SupportFields::asInt(json.value(QStringLiteral("number")));
    summary.subject = SupportFields::text(json, QStringLiteral("subject"));
    summary.status = SupportFields::text(json, QStringLiteral("status"), QStringLiteral("open"));
    summary.updatedAt = SupportFields::asDate(json.value(QStringLiteral("updated_at")));
    SupportFields::text(json, QStringLiteral("channel"));
    SupportFields::text(json, QStringLiteral("category"));
    return summary;
}

QList<SupportTicketSummary> SupportTicketSummary::listFromJson(const QJsonObject &body)
{
    const QJsonValue tickets = body.value(QStringLiteral("tickets"));
    QList<SupportTicketSummary> list;
    if (tickets.isUndefined() || tickets.isNull())
        return list;
    if (!tickets.isArray())
        throw ResponseTypeException(QStringLiteral("\"tickets\" must be a list"));
    const QJsonArray ticketArray = tickets.toArray();
    for (const QJsonValue &ticket : ticketArray) {
        if (!ticket.isObject())
            throw ResponseTypeException(QStringLiteral("a ticket must be an object"));
        list.append(fromJson(ticket.toObject()));
    }
    return list;
}
