// SPDX-License-Identifier: MIT
#include "TinyHttpResponder.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

// Plays an HTTP server over loopback sockets, driven by Qt's event loop. Each connection's bytes
// go to read(), which waits for a complete head, records the request and schedules respond(). The
// delay and the mute flag count at the moment the head is complete, whereas status and body are
// read when the answer is sent, so calling answer() during a delay also changes the pending
// answer.
std::optional<QByteArray> TinyHttpResponder::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

TinyHttpResponder::TinyHttpResponder()
{
    // Port 0 lets the system pick a free port, so several responders can run side by side.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on loopback");
    connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpResponder::accept);
}

QString TinyHttpResponder::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
}

void TinyHttpResponder::answer(int status, const QByteArray &body, int delayMs)
{
    m_status = status;
    m_body = body;
    m_delayMs = delayMs;
    m_mute = false;
}

void TinyHttpResponder::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Requests here have no body: the head ends the request.
void TinyHttpResponder::read(QTcpSocket *socket)
{
    // A head may arrive in pieces; what came earlier waits in a property of its own socket.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    socket->setProperty("buffered", QByteArray());
    const QList<QByteArray> lines = buffered.left(end).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    m_requests.append(request);
    if (m_mute)
        return;
    // The client may hang up during the delay, which deletes the socket; the QPointer then reads
    // null.
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(m_delayMs, this, [this, target] {
        if (target)
            respond(target);
    });
}

void TinyHttpResponder::respond(QTcpSocket *socket)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\n";
    response += "Content-Type: application/json\r\n";
    response += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += m_body;
    socket->write(response);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}
