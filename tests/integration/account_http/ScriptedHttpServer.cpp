// SPDX-License-Identifier: MIT
#include "ScriptedHttpServer.h"

namespace {
// Bytes that a socket has received but not yet used up wait under this property between signals,
// one buffer per connection, because a request may come in several pieces. readFrom adds what is
// new, cuts out each complete request, records it and then hands it to the responder.
const char *const BufferProperty = "scriptedBuffer";
}

QList<QByteArray> ScriptedHttpServer::Request::headerValues(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            out << value;
    }
    return out;
}

std::optional<QByteArray> ScriptedHttpServer::Request::header(const QByteArray &name) const
{
    const QList<QByteArray> values = headerValues(name);
    if (values.isEmpty())
        return std::nullopt;
    // With repeated headers the first one sent wins; a header sent empty still gives a value,
    // unlike a missing one.
    return values.first();
}

ScriptedHttpServer::ScriptedHttpServer()
{
    // Port 0 lets the system pick a free port, so port() and baseUrl() are meaningful only after
    // this call.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
    replyWith(200, QByteArrayLiteral("{}"));
}

QString ScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port());
}

void ScriptedHttpServer::replyWith(int status, const QByteArray &body)
{
    // Status and body are copied into the lambda, which runs long after this call has returned.
    m_responder = [status, body](QTcpSocket *socket, const Request &) { writeResponse(socket, status, body); };
}

QByteArray ScriptedHttpServer::statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
}

void ScriptedHttpServer::writeResponse(QTcpSocket *socket, int status, const QByteArray &body,
                                       const QByteArray &contentType)
{
    QByteArray out = statusLine(status);
    out += "Content-Type: " + contentType + "\r\n";
    // The length tells the client where the body ends while the connection stays open.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "ETag: \"scripted\"\r\n\r\n";
    out += body;
    socket->write(out);
}

void ScriptedHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The body is still on its way: nothing has been removed from the buffer, so the next
        // signal parses the headers again.
        if (buffer.size() < headerEnd + 4 + contentLength)
            break;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        // Recorded before the responder runs, so a request left unanswered counts too.
        m_requests.append(request);
        if (m_responder)
            m_responder(socket, request);
    }
    socket->setProperty(BufferProperty, buffer);
}
