// SPDX-License-Identifier: MIT
#include "SupportTicketList.h"

#include "SupportServiceSource.h"
#include "services/support/SupportService.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>
#include <stdexcept>

SupportTicketList::SupportTicketList(QObject *parent) : QObject(parent), m_tickets(new SupportTicketListModel(this)) { }

void SupportTicketList::reload()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    QCoro::connect(load(generation), this, [] {});
}

QCoro::Task<void> SupportTicketList::load(quint64 generation)
{
    // The screen may close while the request runs.
    const QPointer<SupportTicketList> self(this);
    std::shared_ptr<SupportService> service = newSupportService(this);
    QList<SupportTicketSummary> tickets;
    bool failed = false;
    try {
        if (!service)
            throw std::runtime_error("no application");
        tickets = co_await service->listMyTickets();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_loaded = true;
    m_failed = failed;
    if (!failed)
        m_tickets->replaceRows(tickets);
    emit changed();
    emit reloaded();
}
