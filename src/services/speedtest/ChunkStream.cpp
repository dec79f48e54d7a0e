// SPDX-License-Identifier: MIT
#include "ChunkStream.h"

#include <QTimer>

// Passes on a connection's events, holding them back at first. While m_holding is set, the deliver
// methods append to m_held; afterwards they emit at once. The zero timer started here runs
// release() from the event loop, which ends the holding for good and replays the list in order.
ChunkStream::ChunkStream(QObject *parent) : QObject(parent)
{
    QTimer::singleShot(0, this, &ChunkStream::release);
}

void ChunkStream::deliverChunk(const QByteArray &chunk)
{
    if (m_closed || chunk.isEmpty())
        return;
    const HeldEvent event{HeldEvent::Kind::Chunk, chunk, {}};
    if (m_holding)
        m_held.append(event);
    else
        emitEvent(event);
}

void ChunkStream::deliverEnd()
{
    if (m_closed)
        return;
    // Set even when the end is only held, so isClosed() can be true before ended() has been
    // emitted.
    m_closed = true;
    const HeldEvent event{HeldEvent::Kind::End, {}, {}};
    if (m_holding)
        m_held.append(event);
    else
        emitEvent(event);
}

void ChunkStream::deliverError(const QString &error)
{
    if (m_closed)
        return;
    m_closed = true;
    const HeldEvent event{HeldEvent::Kind::Error, {}, error};
    if (m_holding)
        m_held.append(event);
    else
        emitEvent(event);
}

void ChunkStream::release()
{
    m_holding = false;
    // The list is moved out first, so the loop walks a local one that deliveries made by a slot
    // cannot change.
    const QList<HeldEvent> held = std::exchange(m_held, {});
    for (const HeldEvent &event : held)
        emitEvent(event);
}

void ChunkStream::emitEvent(const HeldEvent &event)
{
    switch (event.kind) {
    case HeldEvent::Kind::Chunk:
        emit chunkReceived(event.chunk);
        break;
    case HeldEvent::Kind::End:
        emit ended();
        break;
    case HeldEvent::Kind::Error:
        emit failed(event.error);
        break;
    }
}
