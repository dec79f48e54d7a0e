// SPDX-License-Identifier: MIT
#pragma once

#include "services/speedtest/OneShotWaiter.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class ChunkStream;
class QTcpSocket;

// One measurement connection: owns its TCP socket, buffers what arrives and
// lets coroutines wait for exact byte counts, for the connection, or for the
// send queue to drain, all on the event loop. Destroying the reader closes
// and destroys the socket, so a phase that holds its reader in a local
// closes its connection on every path out.
class ChunkReader : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds noTimeout{-1};

    explicit ChunkReader(QObject *parent = nullptr);
    ~ChunkReader() override;

    QTcpSocket *socket() const { return m_socket; }

    // Throws SpeedTestError with the socket's error text, or SpeedTestTimeout.
    QCoro::Task<void> connectTo(QString host, quint16 port, std::chrono::milliseconds timeout);

    // Queues bytes; nothing happens once the connection is gone.
    void send(const QByteArray &bytes);
    // Hands queued bytes to the system at once, without waiting.
    void flush();

    // Exactly `count` bytes, or none when the connection ended first. Throws
    // the connection's error, or SpeedTestTimeout naming `awaited`.
    QCoro::Task<std::optional<QByteArray>> readExact(qint64 count, std::chrono::milliseconds timeout = noTimeout,
                                                     const char *awaited = "reply");
    // Waits until every queued byte was written: true when drained, false
    // when the connection ended or the time ran out. Throws the
    // connection's error.
    QCoro::Task<bool> waitDrained(std::chrono::milliseconds timeout);

    // From now on every chunk goes to the returned stream (owned by this
    // reader), starting with whatever is buffered.
    ChunkStream *takeStream();

    bool hasEnded() const { return m_ended; }
    std::optional<QString> error() const { return m_error; }

private:
    void onReadyRead();
    void onDisconnected();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void markEnded();
    void throwIfFailed() const;

    QTcpSocket *m_socket;
    QByteArray m_buffer;
    OneShotWaiter m_waiter;
    bool m_ended = false;
    // Set once the connection was made, even if the peer has closed it by
    // the time anyone looks: Windows can report both in one go.
    bool m_connected = false;
    std::optional<QString> m_error;
    QPointer<ChunkStream> m_stream;
};
