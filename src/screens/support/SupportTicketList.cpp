// SPDX-License-Identifier: MIT
#include "SupportTicketList.h"

#include "SupportServiceSource.h"
#include "services/support/SupportService.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>
#include <stdexcept>

// Runs each reload as a coroutine and publishes its outcome through the fields. reload() takes a
// number from m_generation and raises the loading flag before load() starts. load() gathers rows
// in a local list and touches the fields only if its number is still current after the await.
SupportTicketList::SupportTicketList(QObject *parent) : QObject(parent) {}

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
    QVariantList rows;
    bool failed = false;
    try {
        if (!service)
            throw std::runtime_error("no application");
        const QList<SupportTicketSummary> tickets = co_await service->listMyTickets();
        for (const SupportTicketSummary &ticket : tickets)
            rows.append(ticket.toVariantMap());
    } catch (const std::exception &) {
        failed = true;
    }
    // self is tested first, since m_generation cannot be read once the object is gone. If reload 2
    // starts while load 1 waits, load 1 sees 2 here and leaves the loading flag to load 2.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_loaded = true;
    m_failed = failed;
    // Rows gathered before a failure are discarded and the earlier list stays.
    if (!failed)
        m_tickets = rows;
    emit changed();
    emit reloaded();
}
