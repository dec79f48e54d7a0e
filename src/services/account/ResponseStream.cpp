// SPDX-License-Identifier: MIT
#include "ResponseStream.h"

// Hands a reply from one stream to another and ends the transfer when its owner lets go. The
// target first releases its own reply; the self-assignment test keeps that from aborting the very
// reply being kept.
ResponseStream &ResponseStream::operator=(ResponseStream &&other) noexcept
{
    if (this != &other) {
        release();
        m_reply = other.m_reply;
        other.m_reply.clear();
    }
    return *this;
}

int ResponseStream::status() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

// HTTP header names ignore case. The first match wins, and a header with an empty value differs
// from none.
std::optional<QByteArray> ResponseStream::header(const QByteArray &name) const
{
    if (!m_reply)
        return std::nullopt;
    for (const auto &[key, value] : m_reply->rawHeaderPairs()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void ResponseStream::release()
{
    if (!m_reply)
        return;
    // The member is cleared before abort(), whose signals may run other code, so that code already
    // sees an empty stream.
    QNetworkReply *reply = m_reply.data();
    m_reply.clear();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}
