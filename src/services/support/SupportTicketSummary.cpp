// SPDX-License-Identifier: MIT
#include "SupportTicketSummary.h"

#include "SupportFields.h"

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

QVariantMap SupportTicketSummary::toVariantMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("number"), number},
            {QStringLiteral("subject"), subject},
            {QStringLiteral("status"), status},
            {QStringLiteral("updated_at"), updatedAt ? QVariant(*updatedAt) : QVariant()}};
}
