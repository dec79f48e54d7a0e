// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include "SupportTicketListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The ticket list's data: the user's tickets in server order, loaded off
// the UI thread through a new support service on each reload. The last
// result stays until the next load ends, which updates it in place; a load superseded by a newer one
// is dropped.
class SupportTicketList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last load failed (whatever the cause).
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // True once a load has ended.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(SupportTicketListModel *tickets READ tickets CONSTANT)

public:
    explicit SupportTicketList(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool loaded() const { return m_loaded; }
    SupportTicketListModel *tickets() const { return m_tickets; }

    Q_INVOKABLE void reload();

signals:
    void changed();
    // A load ended (a pull-to-refresh completes on it).
    void reloaded();

private:
    QCoro::Task<void> load(quint64 generation);

    bool m_loading = false;
    bool m_failed = false;
    bool m_loaded = false;
    SupportTicketListModel *m_tickets;
    quint64 m_generation = 0;
};
