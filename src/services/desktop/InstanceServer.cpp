// SPDX-License-Identifier: MIT
#include "InstanceServer.h"

#include "InstanceClient.h"
#include "util/ConsoleLog.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The socket file already sits in a folder only its owner may enter; the
// peer's user is checked as well, where the system tells it.
bool peerIsOwner(QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // A failed lookup counts as a foreign user, so the connection is refused.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#else
    // Without a peer lookup here, the access option set on the server is what limits who connects.
    Q_UNUSED(socket);
    return true;
#endif
}

void logInstance(const QString &message)
{
    consoleLog(QStringLiteral("[halvex-instance] ") + message);
}

} // namespace

InstanceServer::InstanceServer(Responder responder, QObject *parent)
    : QObject(parent), m_responder(std::move(responder))
{
    // Has to precede listen, which applies the option when it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptPending);
}

InstanceServer::~InstanceServer() = default;

QString InstanceServer::defaultName()
{
#if defined(Q_OS_WIN)
    // Pipe names are shared by the whole machine, so the user's name keeps the clients of
    // different users apart.
    return QStringLiteral("halvex-instance-") + qEnvironmentVariable("USERNAME");
#else
    // The runtime folder is the user's own (Qt makes one with mode 0700 when
    // the session has none).
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("halvex-instance"));
#endif
}

bool InstanceServer::listen(const QString &name)
{
    // An owner-only listener is put in place by renaming over whatever file
    // has the name, so a live client is asked first.
    if (InstanceClient::isAnswering(name, std::chrono::milliseconds(1000)))
        return false;
    if (m_server.listen(name))
        return true;
    // Only a name already in use can be cured by removing a stale socket; other errors end the
    // attempt.
    if (m_server.serverError() != QAbstractSocket::AddressInUseError) {
        logInstance(QStringLiteral("cannot listen: %1").arg(m_server.errorString()));
        return false;
    }
    // Another client may have begun listening since the first probe, and removing its socket would
    // cut it off.
    if (InstanceClient::isAnswering(name, std::chrono::milliseconds(1000)))
        return false;
    logInstance(QStringLiteral("taking over the socket of a client that is gone"));
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    logInstance(QStringLiteral("cannot listen: %1").arg(m_server.errorString()));
    return false;
}

void InstanceServer::acceptPending()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket *socket = m_server.nextPendingConnection())
        serve(socket);
}

void InstanceServer::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsOwner(socket)) {
        logInstance(QStringLiteral("refused a connection from another user"));
        socket->abort();
        // An abort on a socket that is already disconnected emits no signal, so deletion is
        // requested here too; asking twice is harmless.
        socket->deleteLater();
        return;
    }
    // As a child of the socket the timer dies with it, so its handler never sees a deleted socket.
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] {
        logInstance(QStringLiteral("dropped a connection that sent no request in time"));
        socket->abort();
        socket->deleteLater();
    });
    timeout->start(m_readTimeout);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, timeout] { readLine(socket, timeout); });
    // Bytes that arrived before readyRead was connected may raise no further signal, so the first
    // look happens directly.
    readLine(socket, timeout);
}

void InstanceServer::readLine(QLocalSocket *socket, QTimer *timeout)
{
    // A partial line stays buffered until the next readyRead, while the timer keeps running from
    // the moment of connection.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kInstanceLineLimit) {
            logInstance(QStringLiteral("dropped a request over %1 bytes").arg(kInstanceLineLimit));
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = socket->readLine(kInstanceLineLimit + 1);
    // Removes only the readyRead handler, so later bytes cannot start a second request; the
    // disconnected handler has the socket as receiver and still deletes it.
    socket->disconnect(this);
    timeout->stop();
    const std::optional<InstanceRequest> request = parseInstanceRequest(line);
    if (!request) {
        logInstance(QStringLiteral("ignored a malformed request (%1 bytes)").arg(line.size()));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The responder runs synchronously, and its answer must contain no newline because the client
    // stops at the first one.
    socket->write(m_responder(*request) + '\n');
    // Closes after pending bytes are written, whereas abort would discard the answer.
    socket->disconnectFromServer();
}
