// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <optional>
#include <utility>

class QTcpSocket;

// A loopback HTTP/1.1 server for one scripted answer at a time: it records
// each request head as it arrived and answers with the current status and
// body, after an optional delay, or never.
class TinyHttpResponder : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;

        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    TinyHttpResponder();

    // "http://127.0.0.1:<port>/api"
    QString baseUrl() const;
    const QList<Request> &requests() const { return m_requests; }

    void answer(int status, const QByteArray &body, int delayMs = 0);
    // Accepts requests and never answers them.
    void stayMute() { m_mute = true; }

private:
    void accept();
    void read(QTcpSocket *socket);
    void respond(QTcpSocket *socket);

    QTcpServer m_server;
    QList<Request> m_requests;
    int m_status = 200;
    QByteArray m_body;
    int m_delayMs = 0;
    bool m_mute = false;
};
