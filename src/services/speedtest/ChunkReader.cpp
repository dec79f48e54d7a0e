// SPDX-License-Identifier: MIT
#include "ChunkReader.h"

#include "services/speedtest/ChunkStream.h"
#include "services/speedtest/SpeedTestError.h"
#include "services/speedtest/SpeedTestTimeout.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {

// Any negative timeout means no limit. Zero has expired at once, so a wait then succeeds only if
// its condition already holds.
QDeadlineTimer deadlineAfter(std::chrono::milliseconds timeout)
{
    return timeout.count() < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout);
}

// The waiting loops may wake several times, so each turn passes on only what is left: 300 ms into
// a 1000 ms timeout, the next wait gets about 700.
std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return ChunkReader::noTimeout;
    return std::chrono::milliseconds(deadline.remainingTime());
}

} // namespace

ChunkReader::ChunkReader(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &ChunkReader::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ChunkReader::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ChunkReader::onErrorOccurred);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Nothing in the slots clears this again, so a connection that opens and closes between
        // two turns of the loop in connectTo() still counts as made.
        m_connected = true;
        m_waiter.wake();
    });
    // waitDrained() depends on this wake to look at the remaining bytes again.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_waiter.wake(); });
}

ChunkReader::~ChunkReader()
{
    // Closing may report errors through the socket's signals; nobody listens.
    m_socket->disconnect(this);
    m_socket->close();
    delete m_socket;
}

QCoro::Task<void> ChunkReader::connectTo(QString host, quint16 port, std::chrono::milliseconds timeout)
{
    m_socket->connectToHost(host, port);
    const QDeadlineTimer deadline = deadlineAfter(timeout);
    // A peer that accepts and closes at once has still been reached: what it
    // did not say shows in the reads that follow.
    while (!m_connected && m_socket->state() != QAbstractSocket::ConnectedState) {
        // Checked before the state, so that the socket's own error text wins over the general
        // "closed" message.
        throwIfFailed();
        if (m_ended || m_socket->state() == QAbstractSocket::UnconnectedState)
            throw SpeedTestError(QStringLiteral("connection to %1:%2 closed").arg(host).arg(port));
        if (deadline.hasExpired()) {
            // Ends the pending attempt, which could otherwise still connect after the caller has
            // been told it timed out.
            m_socket->abort();
            throw SpeedTestTimeout(
                QStringLiteral("connection to %1:%2 timed out after %3 ms").arg(host).arg(port).arg(timeout.count()));
        }
        co_await m_waiter.wait(remainingOf(deadline));
    }
}

void ChunkReader::send(const QByteArray &bytes)
{
    // Bytes offered while the socket is not connected are dropped without an error.
    if (!m_ended && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

void ChunkReader::flush()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
}

// Takes exactly count bytes off the front of the buffer and leaves the surplus for the next call:
// with 10 bytes held, asking for 4 leaves 6. If the connection ends first, there is no value and
// the short remainder stays buffered. Call it before takeStream(), after which new bytes go to the
// stream and no longer fill this buffer.
QCoro::Task<std::optional<QByteArray>> ChunkReader::readExact(qint64 count, std::chrono::milliseconds timeout,
                                                              const char *awaited)
{
    const QDeadlineTimer deadline = deadlineAfter(timeout);
    // The buffer is tested before error, end and deadline, so bytes that came in ahead of a close
    // or failure can still be read.
    while (m_buffer.size() < count) {
        throwIfFailed();
        if (m_ended)
            co_return std::nullopt;
        if (deadline.hasExpired())
            throw SpeedTestTimeout(
                QStringLiteral("%1 timed out after %2 ms").arg(QString::fromUtf8(awaited)).arg(timeout.count()));
        co_await m_waiter.wait(remainingOf(deadline));
    }
    QByteArray bytes = m_buffer.left(count);
    m_buffer.remove(0, count);
    co_return bytes;
}

QCoro::Task<bool> ChunkReader::waitDrained(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline = deadlineAfter(timeout);
    // Zero means the socket has handed everything to the operating system, not that the peer has
    // received it.
    while (m_socket->bytesToWrite() > 0) {
        throwIfFailed();
        if (m_ended || m_socket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            co_return false;
        co_await m_waiter.wait(remainingOf(deadline));
    }
    co_return true;
}

ChunkStream *ChunkReader::takeStream()
{
    if (m_stream)
        return m_stream;
    m_stream = new ChunkStream(this);
    // Bytes already buffered go first and the recorded error or end follows, so the stream sees
    // them in the order they happened. A later call returns the same stream.
    m_stream->deliverChunk(std::exchange(m_buffer, {}));
    if (m_error)
        m_stream->deliverError(*m_error);
    else if (m_ended)
        m_stream->deliverEnd();
    return m_stream;
}

void ChunkReader::onReadyRead()
{
    const QByteArray chunk = m_socket->readAll();
    // The close handlers also call this, often with nothing left to read.
    if (chunk.isEmpty())
        return;
    if (m_stream)
        m_stream->deliverChunk(chunk);
    else
        m_buffer.append(chunk);
    m_waiter.wake();
}

void ChunkReader::onDisconnected()
{
    onReadyRead(); // whatever arrived with the close
    markEnded();
}

void ChunkReader::onErrorOccurred(QAbstractSocket::SocketError error)
{
    // The far side closing is the normal end of a measurement, not a failure.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onReadyRead();
        markEnded();
        return;
    }
    // The first error is kept; later ones are neither stored nor passed to the stream.
    if (m_error)
        return;
    m_error = m_socket->errorString();
    if (m_stream)
        m_stream->deliverError(*m_error);
    m_waiter.wake();
}

void ChunkReader::markEnded()
{
    // A remote close can arrive through both errorOccurred and disconnected; this guard gives the
    // stream a single end.
    if (m_ended)
        return;
    m_ended = true;
    if (m_stream)
        m_stream->deliverEnd();
    m_waiter.wake();
}

void ChunkReader::throwIfFailed() const
{
    // The slots only record an error. The waiting loops call this on each turn, so it is thrown
    // inside the awaiting coroutine and not out of a Qt slot.
    if (m_error)
        throw SpeedTestError(*m_error);
}
