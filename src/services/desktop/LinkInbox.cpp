// SPDX-License-Identifier: MIT
#include "LinkInbox.h"

// Queues links in arrival order: with eight waiting, a ninth pushes out the first before it is
// added.
void LinkInbox::deliver(const QString &link)
{
    if (m_links.size() == kCapacity)
        m_links.dequeue();
    m_links.enqueue(link);
    emit changed();
}

QString LinkInbox::take()
{
    if (m_links.isEmpty())
        return {};
    const QString link = m_links.dequeue();
    emit changed();
    return link;
}
