// SPDX-License-Identifier: MIT
#include "AccessibleAnnouncer.h"

#include <QAccessible>

AccessibleAnnouncer::AccessibleAnnouncer(QQuickItem *parent) : QQuickItem(parent) { }

void AccessibleAnnouncer::announce(const QString &message)
{
    if (message.isEmpty())
        return;
    if (message != m_message) {
        m_message = message;
        // The name follows at once: a reader asks for it when the event comes.
        emit messageChanged();
    }
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
