// SPDX-License-Identifier: MIT
#include "ConnectivityWatch.h"

#include "services/tunnel/ConnectivityProbe.h"

#include <QPointer>

ConnectivityWatch::ConnectivityWatch(std::unique_ptr<ConnectivityProbe> probe, std::chrono::milliseconds period,
                                     QObject *parent)
    : QObject(parent), m_probe(std::move(probe))
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, [this] { probeOnce(); });
}

ConnectivityWatch::~ConnectivityWatch() = default;

void ConnectivityWatch::start()
{
    stop();
    m_networkLost = false;
    m_timer.start();
}

void ConnectivityWatch::stop()
{
    m_timer.stop();
}

QCoro::Task<void> ConnectivityWatch::probeOnce()
{
    if (!m_probe)
        co_return;
    QPointer<ConnectivityWatch> self(this);
    const ConnectivityProbe::Outcome outcome = co_await m_probe->probe();
    if (!self)
        co_return;
    if (outcome == ConnectivityProbe::Outcome::SocketFailure) {
        m_networkLost = true;
        co_return;
    }
    if (outcome != ConnectivityProbe::Outcome::Resolved || !m_networkLost)
        co_return;
    m_networkLost = false;
    emit recovered();
}
