// SPDX-License-Identifier: MIT
#include "SupportTicketThread.h"

#include "services/account/ResponseTypeException.h"

#include <QJsonArray>

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

SupportTicketThread SupportTicketThread::fromJson(const QJsonObject &json)
{
    SupportTicketThread thread;
    const QJsonValue ticket = json.value(QStringLiteral("ticket"));
    if (!absent(ticket)) {
        if (!ticket.isObject())
            throw ResponseTypeException(QStringLiteral("\"ticket\" must be an object"));
        thread.ticket = SupportTicketSummary::fromJson(ticket.toObject());
    }
    const QJsonValue messages = json.value(QStringLiteral("messages"));
    if (absent(messages))
        return thread;
    if (!messages.isArray())
        throw ResponseTypeException(QStringLiteral("\"messages\" must be a list"));
    const QJsonArray messageArray = messages.toArray();
    for (const QJsonValue &message : messageArray) {
        if (!message.isObject())
            throw ResponseTypeException(QStringLiteral("a message must be an object"));
        thread.messages.append(SupportTicketMessage::fromJson(message.toObject()));
    }
    return thread;
}
