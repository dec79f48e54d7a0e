// SPDX-License-Identifier: MIT
#include "StreamHub.h"

#include <algorithm>

// Keeps the list of open streams and passes events and endings to those of an account or session.
// Ending a stream only flags it: it stays listed and counted until close() is called with its
// pointer. One mutex guards the list, and each subscription's own lock is taken inside it, so code
// holding a subscription's lock must not call back into the hub.
std::shared_ptr<StreamSubscription> StreamHub::open(const QString &accountId, const QString &sessionId)
{
    auto subscription = std::make_shared<StreamSubscription>(accountId, sessionId);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open.push_back(subscription);
    return subscription;
}

void StreamHub::close(const std::shared_ptr<StreamSubscription> &subscription)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Matches by pointer, so closing a stream twice does nothing the second time.
    m_open.erase(std::remove(m_open.begin(), m_open.end(), subscription), m_open.end());
}

int StreamHub::publish(const QString &accountId, const StreamEvent &event)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int count = 0;
    for (const auto &subscription : m_open) {
        if (subscription->accountId() == accountId) {
            // Only queues a copy, so a slow client does not hold up the hub lock.
            subscription->push(event);
            ++count;
        }
    }
    return count;
}

int StreamHub::drop(const QString &accountId, bool abort)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int count = 0;
    for (const auto &subscription : m_open) {
        if (accountId.isEmpty() || subscription->accountId() == accountId) {
            subscription->end(abort);
            ++count;
        }
    }
    return count;
}

void StreamHub::dropSessions(const QStringList &sessionIds)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto &subscription : m_open) {
        if (sessionIds.contains(subscription->sessionId()))
            subscription->end(false);
    }
}

void StreamHub::dropEverything()
{
    // drop() takes the mutex itself; locking it here as well would deadlock, as it is not
    // recursive.
    drop(QString(), false);
}

int StreamHub::openCount(const QString &accountId) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(std::count_if(m_open.begin(), m_open.end(), [&](const auto &subscription) {
        return accountId.isEmpty() || subscription->accountId() == accountId;
    }));
}

QJsonObject StreamHub::snapshot() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    QJsonObject byAccount;
    // A missing key reads as 0, so two streams of A and one of B give A 2 and B 1.
    for (const auto &subscription : m_open)
        byAccount.insert(subscription->accountId(), byAccount.value(subscription->accountId()).toInt() + 1);
    return {{"open", static_cast<int>(m_open.size())}, {"by_account", byAccount}};
}
