// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The rest of a connection's bytes once a chunk reader hands them over: each
// chunk as it arrives, then the end or the error. Nothing is emitted before
// the event loop's next turn, so a subscriber connecting right after the
// hand-over misses nothing; what came meanwhile follows in order.
class ChunkStream : public QObject {
    Q_OBJECT
public:
    explicit ChunkStream(QObject *parent = nullptr);

    // The reader's side.
    void deliverChunk(const QByteArray &chunk);
    void deliverEnd();
    void deliverError(const QString &error);

    bool isClosed() const { return m_closed; }

signals:
    void chunkReceived(const QByteArray &chunk);
    void ended();
    void failed(const QString &error);

private:
    struct HeldEvent {
        enum class Kind { Chunk, End, Error } kind;
        QByteArray chunk;
        QString error;
    };

    void release();
    void emitEvent(const HeldEvent &event);

    bool m_holding = true;
    bool m_closed = false; // an end or error was delivered; later events are dropped
    QList<HeldEvent> m_held;
};
