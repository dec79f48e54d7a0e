// SPDX-License-Identifier: MIT
#include "StreamSubscription.h"

// Passes events from pushing threads to the one that writes the response, under one mutex. After
// end(), push() drops new events, while waitNext() still hands out those queued earlier, unless
// the end was an abort.
StreamSubscription::StreamSubscription(QString accountId, QString sessionId)
    : m_accountId(std::move(accountId)), m_sessionId(std::move(sessionId))
{
}

void StreamSubscription::push(StreamEvent event)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_ended)
            return;
        m_events.push_back(std::move(event));
    }
    m_wake.notify_all();
}

void StreamSubscription::end(bool abort)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ended = true;
        m_aborted = m_aborted || abort;
    }
    m_wake.notify_all();
}

StreamSubscription::Next StreamSubscription::waitNext(std::chrono::milliseconds timeout, StreamEvent &out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, timeout, [this] { return m_ended || !m_events.empty(); });
    // Tested before the queue, so an abort discards waiting events. After a clean end they go out
    // first.
    if (m_aborted)
        return Next::Aborted;
    if (!m_events.empty()) {
        out = std::move(m_events.front());
        m_events.pop_front();
        return Next::Event;
    }
    return m_ended ? Next::Ended : Next::Idle;
}
