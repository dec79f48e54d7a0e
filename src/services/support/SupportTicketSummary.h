// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One row of the ticket list, and the head of a thread.
struct SupportTicketSummary {
    QString id;
    qint64 number = 0;
    QString subject;
    // "open", "pending", "resolved" or "closed".
    QString status = QStringLiteral("open");
    std::optional<QDateTime> updatedAt;

    // "channel", "category" (text) and "created_at" are accepted and not
    // kept. Throws ResponseTypeException for a text member of another kind.
    static SupportTicketSummary fromJson(const QJsonObject &json);
    // The "tickets" list of the ticket list's body (absent or null: empty).
    // Throws ResponseTypeException when it or one of its tickets has the
    // wrong kind.
    static QList<SupportTicketSummary> listFromJson(const QJsonObject &body);


    bool operator==(const SupportTicketSummary &) const = default;
};
