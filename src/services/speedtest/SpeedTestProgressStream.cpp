// SPDX-License-Identifier: MIT
#include "SpeedTestProgressStream.h"

// Queues events for the event loop and checks for cancellation both when queueing and when
// delivering, so a cancel also silences events already waiting.
SpeedTestProgressStream::SpeedTestProgressStream(QObject *parent) : QObject(parent) { }

void SpeedTestProgressStream::cancel()
{
    m_cancelled = true;
}

void SpeedTestProgressStream::publish(const SpeedTestProgress &event)
{
    if (m_closing || m_cancelled)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (!m_cancelled)
                emit progress(event);
        },
        Qt::QueuedConnection);
}

void SpeedTestProgressStream::close()
{
    if (m_closing)
        return;
    m_closing = true;
    // Queued behind the events already published, so those are delivered before the closing signal
    // and the deletion.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_cancelled)
                emit closed();
            deleteLater();
        },
        Qt::QueuedConnection);
}
