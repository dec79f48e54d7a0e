// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

// Watches one reply until its status line and headers are in, it finishes,
// or the limit passes, whichever comes first; then emits settled() once.
class HeaderArrival : public QObject {
    Q_OBJECT
public:
    HeaderArrival(QNetworkReply *reply, std::chrono::milliseconds limit);

    bool isSettled() const { return m_settled; }
    bool timedOut() const { return m_timedOut; }

signals:
    void settled();

private:
    void settle();
    static bool hasStatus(const QNetworkReply &reply);

    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    bool m_settled = false;
    bool m_timedOut = false;
};
