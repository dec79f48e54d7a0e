// SPDX-License-Identifier: MIT
#pragma once

#include "services/system/SystemEvent.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class HostPlatform;

struct SystemEventTiming {
    std::chrono::milliseconds heartbeat{std::chrono::seconds(10)};
    std::chrono::milliseconds gapThreshold{std::chrono::seconds(30)};
};

// Tells the tunnel holder when the machine woke, when the window came back
// to the foreground and when the machine is about to sleep. Two sources: the
// host's messages, and a heartbeat of its own that notices a long pause of
// the process (the machine slept) even when the host says nothing.
class SystemEventService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    using Timing = SystemEventTiming;

    explicit SystemEventService(Clock clock = &QDateTime::currentDateTime, Timing timing = {},
                                QObject *parent = nullptr);

    // The process-wide service, fed by the real host.
    static SystemEventService &instance();

    // Subscribes to the host's power events and window activation.
    void listenToHost(HostPlatform &host);

    // A message from the host, by method name: "wake", "didBecomeActive",
    // "willSleep"; anything else emits nothing.
    void handleHostMethod(const QString &method);

    // One heartbeat, as the timer runs it.
    void tick();

signals:
    void occurred(SystemEvent event);

private:
    Clock m_clock;
    Timing m_timing;
    QDateTime m_lastTick;
    QTimer m_heartbeat;
};
