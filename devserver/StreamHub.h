// SPDX-License-Identifier: MIT
#pragma once

#include "StreamSubscription.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// The open configuration event streams of all accounts.
class StreamHub {
public:
    std::shared_ptr<StreamSubscription> open(const QString &accountId, const QString &sessionId);
    void close(const std::shared_ptr<StreamSubscription> &subscription);

    // Queues an event on every open stream of the account; gives how many.
    int publish(const QString &accountId, const StreamEvent &event);
    // Ends the streams of one account (all accounts when empty); gives how many.
    int drop(const QString &accountId, bool abort);
    void dropSessions(const QStringList &sessionIds);
    void dropEverything();
    int openCount(const QString &accountId = {}) const;
    QJsonObject snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<StreamSubscription>> m_open;
};
