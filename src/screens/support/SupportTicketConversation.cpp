// SPDX-License-Identifier: MIT
#include "SupportTicketConversation.h"

#include "SupportServiceSource.h"
#include "services/support/SupportService.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

// Loads one support ticket's thread and posts replies to it. reload and post both raise a
// generation number and pass it to load, which discards its answer if a newer load has begun. A
// successful reply is followed by a fresh load, and sending stays true until that load returns.
// Setting the ticket id does not load anything by itself.
SupportTicketConversation::SupportTicketConversation(QObject *parent)
    : QObject(parent), m_messages(new SupportMessageListModel(this))
{
}

void SupportTicketConversation::setTicketId(const QString &id)
{
    if (m_ticketId == id)
        return;
    m_ticketId = id;
    emit ticketIdChanged();
}

void SupportTicketConversation::reload()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    QCoro::connect(load(generation), this, [] {});
}

QCoro::Task<void> SupportTicketConversation::load(quint64 generation)
{
    // The screen may close while the request runs.
    const QPointer<SupportTicketConversation> self(this);
    std::shared_ptr<SupportService> service = newSupportService(this);
    std::optional<SupportTicketThread> thread;
    try {
        if (!service)
            throw std::runtime_error("no application");
        thread = co_await service->getTicket(m_ticketId);
    } catch (const std::exception &) {
        // A failure is carried on as an empty thread, so one path below ends the load either way.
        thread.reset();
    }
    // self is tested first, since m_generation belongs to the object. If load 1 answers after load
    // 2 began, 1 != 2 and it leaves the state, including m_loading, to load 2.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_loaded = true;
    m_failed = !thread.has_value();
    // A failed load keeps the ticket and messages of the last good one.
    if (thread) {
        m_ticket = thread->ticket;
        m_messages->replaceRows(thread->messages);
        m_closed = thread->isClosed();
    }
    emit changed();
    emit reloaded();
}

bool SupportTicketConversation::send(const QString &text)
{
    const QString body = text.trimmed();
    if (body.isEmpty() || m_sending)
        return false;
    // Set before post starts, because post can fail without waiting and clear the flag inside this
    // call.
    setSending(true);
    QCoro::connect(post(body), this, [] {});
    return true;
}

QCoro::Task<void> SupportTicketConversation::post(QString body)
{
    const QPointer<SupportTicketConversation> self(this);
    std::shared_ptr<SupportService> service = newSupportService(this);
    bool posted = false;
    try {
        if (!service)
            throw std::runtime_error("no application");
        co_await service->postMessage(m_ticketId, body);
        posted = true;
    } catch (const std::exception &) {
        posted = false;
    }
    if (!self)
        co_return;
    if (!posted) {
        // Emitted while sending is still true, so a send from a handler called directly is
        // refused.
        emit replyFailed();
        setSending(false);
        co_return;
    }
    emit replyPosted();
    // The same steps as reload, but awaited here so that sending ends only after the load.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    co_await load(generation);
    // The second wait may also outlive the object, so it is checked again.
    if (self)
        setSending(false);
}

void SupportTicketConversation::setSending(bool value)
{
    if (m_sending == value)
        return;
    m_sending = value;
    emit sendingChanged();
}
