// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// One message of a ticket's conversation.
struct SupportTicketMessage
{
    // "user", "operator" or "system"; any other is shown as an operator.
    QString authorType = QStringLiteral("operator");
    QString body;
    std::optional<QDateTime> createdAt;

    // An "id" (text) is accepted and not kept. Throws ResponseTypeException
    // for a text member of another kind.
    static SupportTicketMessage fromJson(const QJsonObject &json);

    bool isUser() const { return authorType == QLatin1String("user"); }
    bool isSystem() const { return authorType == QLatin1String("system"); }

    QVariantMap toVariantMap() const;
};
