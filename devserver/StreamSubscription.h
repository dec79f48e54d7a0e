// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct StreamEvent {
    QByteArray name;
    QByteArray data;
};

// One open event stream: a queue of events for the thread that writes the
// response, and the flags that end it.
class StreamSubscription {
public:
    enum class Next { Event, Idle, Ended, Aborted };

    StreamSubscription(QString accountId, QString sessionId);

    const QString &accountId() const { return m_accountId; }
    const QString &sessionId() const { return m_sessionId; }

    void push(StreamEvent event);
    // Ends the stream: cleanly (the response finishes) or by cutting the
    // connection.
    void end(bool abort);
    // Waits up to `timeout` for an event or the end.
    Next waitNext(std::chrono::milliseconds timeout, StreamEvent &out);

private:
    const QString m_accountId;
    const QString m_sessionId;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<StreamEvent> m_events;
    bool m_ended = false;
    bool m_aborted = false;
};
