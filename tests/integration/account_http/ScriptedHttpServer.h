// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>
#include <utility>

// A loopback HTTP/1.1 server that records each request exactly as it came
// over the wire and answers as the test scripts it: at once, never, with a
// slow body, or piece by piece.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QList<QByteArray> headerValues(const QByteArray &name) const;
        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    // Decides what to do with one complete request.
    using Responder = std::function<void(QTcpSocket *socket, const Request &request)>;

    ScriptedHttpServer();

    QString baseUrl() const; // "http://127.0.0.1:<port>/api"
    quint16 port() const { return m_server.serverPort(); }
    const QList<Request> &requests() const { return m_requests; }

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Every request gets this status and body (JSON content type).
    void replyWith(int status, const QByteArray &body = {});

    static void writeResponse(QTcpSocket *socket, int status, const QByteArray &body,
                              const QByteArray &contentType = QByteArrayLiteral("application/json"));
    static QByteArray statusLine(int status);

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    QTcpServer m_server;
    Responder m_responder;
    QList<Request> m_requests;
};
