// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkReply>
#include <QPointer>

#include <optional>

// A reply whose status line and headers have arrived while its body may
// still be coming: read it as data arrives (qCoro(stream.reply()).readLine()).
// Owns the reply: destroying the stream aborts the transfer.
class ResponseStream {
public:
    explicit ResponseStream(QNetworkReply *reply) : m_reply(reply) { }
    ResponseStream(ResponseStream &&other) noexcept : m_reply(std::move(other.m_reply)) { other.m_reply.clear(); }
    ResponseStream &operator=(ResponseStream &&other) noexcept;
    ResponseStream(const ResponseStream &) = delete;
    ResponseStream &operator=(const ResponseStream &) = delete;
    ~ResponseStream() { release(); }

    // None once the reply has gone with its network manager.
    QNetworkReply *reply() const { return m_reply.data(); }
    int status() const;
    std::optional<QByteArray> header(const QByteArray &name) const;

private:
    void release();

    QPointer<QNetworkReply> m_reply;
};
