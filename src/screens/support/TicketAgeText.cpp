// SPDX-License-Identifier: MIT
#include "TicketAgeText.h"

#include "TicketAge.h"
#include "l10n/L10n.h"

#include <QQmlEngine>

TicketAgeText::TicketAgeText(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine) { }

TicketAgeText *TicketAgeText::create(QQmlEngine *engine, QJSEngine *)
{
    return new TicketAgeText(engine);
}

QString TicketAgeText::of(const QDateTime &time) const
{
    L10n *l10n = L10n::fromEngine(m_engine);
    if (!time.isValid() || !l10n)
        return {};
    return humanDelta(l10n->table(), time, QDateTime::currentDateTime());
}
