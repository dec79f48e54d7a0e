// SPDX-License-Identifier: MIT
#pragma once

#include "InstanceRequest.h"

#include <QLocalServer>
#include <QObject>

#include <chrono>
#include <functional>

class QLocalSocket;
class QTimer;

// The running client's end of the per-user socket: reads one request line
// per connection, answers with the responder's line and hangs up. Only the
// owner may connect; a line that is malformed, too long or too slow is
// logged and dropped.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<QByteArray(const InstanceRequest &)>;

    explicit InstanceServer(Responder responder, QObject *parent = nullptr);
    ~InstanceServer() override;

    // The per-user socket name: a path in the user's runtime folder, or a
    // pipe name with the user's name where there are no socket files.
    static QString defaultName();

    // Listens at name, taking over a socket file a crashed client left.
    // False when another client answers there, or listening failed.
    bool listen(const QString &name);
    QString name() const { return m_server.fullServerName(); }

    // How long a connection may take to send its line.
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

private:
    void acceptPending();
    void serve(QLocalSocket *socket);
    void readLine(QLocalSocket *socket, QTimer *timeout);

    Responder m_responder;
    QLocalServer m_server;
    std::chrono::milliseconds m_readTimeout{5000};
};
