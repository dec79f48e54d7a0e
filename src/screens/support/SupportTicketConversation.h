// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include "SupportMessageListModel.h"
#include "services/support/SupportTicketSummary.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One ticket's conversation for its screen: loads the thread and posts
// replies off the UI thread, each through a new support service. A reply
// that was posted clears the composer (replyPosted) and reloads the thread
// before `sending` ends; one reply runs at a time.
class SupportTicketConversation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ticketId READ ticketId WRITE setTicketId NOTIFY ticketIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The head of the thread, as last loaded (0, "" and "" before).
    Q_PROPERTY(qint64 ticketNumber READ ticketNumber NOTIFY changed)
    Q_PROPERTY(QString ticketSubject READ ticketSubject NOTIFY changed)
    Q_PROPERTY(QString ticketStatus READ ticketStatus NOTIFY changed)
    Q_PROPERTY(SupportMessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    explicit SupportTicketConversation(QObject *parent = nullptr);

    QString ticketId() const { return m_ticketId; }
    void setTicketId(const QString &id);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool loaded() const { return m_loaded; }
    qint64 ticketNumber() const { return m_ticket ? m_ticket->number : 0; }
    QString ticketSubject() const { return m_ticket ? m_ticket->subject : QString(); }
    QString ticketStatus() const { return m_ticket ? m_ticket->status : QString(); }
    SupportMessageListModel *messages() const { return m_messages; }
    bool closed() const { return m_closed; }
    bool sending() const { return m_sending; }

    Q_INVOKABLE void reload();
    // Posts the trimmed text; false (nothing sent) when it is empty or a
    // reply is being sent.
    Q_INVOKABLE bool send(const QString &text);

signals:
    void ticketIdChanged();
    void changed();
    void sendingChanged();
    void reloaded();
    void replyPosted();
    void replyFailed();

private:
    QCoro::Task<void> load(quint64 generation);
    QCoro::Task<void> post(QString body);
    void setSending(bool value);

    QString m_ticketId;
    bool m_loading = false;
    bool m_failed = false;
    bool m_loaded = false;
    std::optional<SupportTicketSummary> m_ticket;
    SupportMessageListModel *m_messages;
    bool m_closed = false;
    bool m_sending = false;
    quint64 m_generation = 0;
};
