// SPDX-License-Identifier: MIT
#include "LinkInbox.h"

#include "util/ConsoleLog.h"

// Queues links in memory in order of arrival, oldest at the head, and emits changed after each
// change to the queue. A delivery to a full queue pushes out the head, so a ninth link drops the
// first.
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
    QString link = m_links.dequeue();
    emit changed();
    return link;
}

QString LinkInbox::takeNewest()
{
    if (m_links.isEmpty())
        return {};
    // Copied before clear() empties the queue. With three waiting, the third is returned and two
    // are logged as dropped.
    QString link = m_links.last();
    if (m_links.size() > 1)
        consoleLog(QStringLiteral("[halvex-links] %1 older link(s) of a burst dropped; asking about the newest")
                       .arg(m_links.size() - 1));
    m_links.clear();
    emit changed();
    return link;
}

void LinkInbox::dropAll()
{
    if (m_links.isEmpty())
        return;
    consoleLog(QStringLiteral("[halvex-links] %1 link(s) that came during a question dropped").arg(m_links.size()));
    m_links.clear();
    emit changed();
}
