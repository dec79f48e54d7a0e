// SPDX-License-Identifier: MIT
#include "HeaderArrival.h"

HeaderArrival::HeaderArrival(QNetworkReply *reply, std::chrono::milliseconds limit) : m_reply(reply)
{
    if (!reply || reply->isFinished() || hasStatus(*reply)) {
        m_settled = true;
        return;
    }
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply && hasStatus(*m_reply))
            settle();
    });
    connect(reply, &QNetworkReply::finished, this, &HeaderArrival::settle);
    connect(reply, &QObject::destroyed, this, &HeaderArrival::settle);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        settle();
    });
    m_timer.start(limit);
}

void HeaderArrival::settle()
{
    if (m_settled)
        return;
    // Set before the emit, so a slot that leads back into settle() cannot cause a second signal.
    m_settled = true;
    m_timer.stop();
    emit settled();
}

bool HeaderArrival::hasStatus(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}
