// SPDX-License-Identifier: MIT
#include "SystemEventService.h"

#include "services/host/HostPlatform.h"

#include <QGuiApplication>

QString systemEventText(SystemEvent event)
{
    switch (event) {
    case SystemEvent::Wake:
        return QStringLiteral("SystemEvent.wake");
    case SystemEvent::Foreground:
        return QStringLiteral("SystemEvent.foreground");
    case SystemEvent::WillSleep:
        return QStringLiteral("SystemEvent.willSleep");
    }
    return {};
}

SystemEventService::SystemEventService(Clock clock, Timing timing, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_timing(timing)
{
    m_lastTick = m_clock();
    m_heartbeat.setInterval(m_timing.heartbeat);
    connect(&m_heartbeat, &QTimer::timeout, this, &SystemEventService::tick);
    m_heartbeat.start();
}

SystemEventService &SystemEventService::instance()
{
    static auto *service = [] {
        auto *s = new SystemEventService();
        s->listenToHost(HostPlatform::instance());
        return s;
    }();
    return *service;
}

void SystemEventService::listenToHost(HostPlatform &host)
{
    connect(&host, &HostPlatform::wokeUp, this, [this] { handleHostMethod(QStringLiteral("wake")); });
    connect(&host, &HostPlatform::willSleep, this, [this] { handleHostMethod(QStringLiteral("willSleep")); });
    host.watchPowerEvents();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                handleHostMethod(QStringLiteral("didBecomeActive"));
        });
    }
}

void SystemEventService::handleHostMethod(const QString &method)
{
    if (method == QLatin1String("wake")) {
        // Reset the heartbeat so the same wake is not reported twice.
        m_lastTick = m_clock();
        emit occurred(SystemEvent::Wake);
    } else if (method == QLatin1String("didBecomeActive")) {
        emit occurred(SystemEvent::Foreground);
    } else if (method == QLatin1String("willSleep")) {
        emit occurred(SystemEvent::WillSleep);
    }
}

void SystemEventService::tick()
{
    const QDateTime now = m_clock();
    if (m_lastTick.msecsTo(now) > std::chrono::milliseconds(m_timing.gapThreshold).count())
        emit occurred(SystemEvent::Wake);
    m_lastTick = now;
}
