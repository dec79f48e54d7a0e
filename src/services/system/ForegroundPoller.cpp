// SPDX-License-Identifier: MIT
#include "ForegroundPoller.h"

#include "AppLifecycle.h"

ForegroundPoller::ForegroundPoller(AppLifecycle &lifecycle, QObject *parent) : QObject(parent), m_lifecycle(lifecycle)
{
    connect(&m_timer, &QTimer::timeout, this, &ForegroundPoller::due);
}

void ForegroundPoller::start(std::chrono::milliseconds interval)
{
    if (!m_lifecycleConnection) {
        m_lifecycleConnection =
            connect(&m_lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    emit due();
            });
    }
    m_timer.start(interval);
}

void ForegroundPoller::stop()
{
    m_timer.stop();
    disconnect(m_lifecycleConnection);
    m_lifecycleConnection = {};
}
