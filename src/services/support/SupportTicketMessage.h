// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One message of a ticket's conversation.
struct SupportTicketMessage {
    // "" when the server sent none.
    QString id;
    // "user", "operator" or "system"; any other is shown as an operator.
    QString authorType = QStringLiteral("operator");
    QString body;
    std::optional<QDateTime> createdAt;

    // Throws ResponseTypeException for a text member of another kind.
    static SupportTicketMessage fromJson(const QJsonObject &json);

    bool isUser() const { return authorType == QLatin1String("user"); }
    bool isSystem() const { return authorType == QLatin1String("system"); }


    bool operator==(const SupportTicketMessage &) const = default;
};
