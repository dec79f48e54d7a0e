// SPDX-License-Identifier: MIT
#include "SupportTicketMessage.h"

#include "SupportFields.h"

SupportTicketMessage SupportTicketMessage::fromJson(const QJsonObject &json)
{
    SupportTicketMessage message;
    message.authorType = SupportFields::text(json, QStringLiteral("author_type"), QStringLiteral("operator"));
    message.body = SupportFields::text(json, QStringLiteral("body"));
    message.createdAt = SupportFields::asDate(json.value(QStringLiteral("created_at")));
    message.id = SupportFields::text(json, QStringLiteral("id"));
    return message;
}
