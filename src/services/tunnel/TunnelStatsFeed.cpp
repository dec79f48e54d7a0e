// SPDX-License-Identifier: MIT
#include "TunnelStatsFeed.h"

#include "services/core/HalvexBridge.h"

TunnelStatsFeed::TunnelStatsFeed(HalvexBridge &bridge, std::chrono::milliseconds watchedPeriod,
                                 std::chrono::milliseconds unwatchedPeriod, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_watchedPeriod(watchedPeriod), m_unwatchedPeriod(unwatchedPeriod)
{
}

TunnelStatsFeed::~TunnelStatsFeed()
{
    stop();
}

void TunnelStatsFeed::start()
{
    stop();
    m_subscription = m_bridge.statsStream(this, wantedPeriod());
    connect(m_subscription, &StatsSubscription::sample, this, &TunnelStatsFeed::sample);
}

void TunnelStatsFeed::stop()
{
    delete m_subscription;
}

void TunnelStatsFeed::setCountersWatched(QObject *watcher, bool watched)
{
    if (!watcher)
        return;
    if (watched && !m_watchers.contains(watcher)) {
        m_watchers.insert(watcher);
        connect(watcher, &QObject::destroyed, this, [this, watcher] { setCountersWatched(watcher, false); });
    } else if (!watched && m_watchers.remove(watcher)) {
        disconnect(watcher, &QObject::destroyed, this, nullptr);
    }
    if (m_subscription)
        m_subscription->setPeriod(wantedPeriod());
}

std::chrono::milliseconds TunnelStatsFeed::wantedPeriod() const
{
    return countersWatched() ? m_watchedPeriod : m_unwatchedPeriod;
}

std::chrono::milliseconds TunnelStatsFeed::period() const
{
    return m_subscription ? m_subscription->period() : std::chrono::milliseconds(0);
}

void TunnelStatsFeed::refresh()
{
    if (m_subscription)
        m_subscription->pollNow();
}
