// SPDX-License-Identifier: MIT
#include "InstanceClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>

namespace InstanceClient {

// Talks to a listening client over a local socket with blocking waits: connect, write one encoded
// request, then read until a full answer line is buffered. send is deliver with both waits equal,
// and it reduces every outcome but Answered to none. isAnswering only connects and aborts, without
// sending a request.
bool isAnswering(const QString &name, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(int(timeout.count()));
    socket.abort();
    return connected;
}

std::optional<QByteArray> send(const QString &name, const InstanceRequest &request, std::chrono::milliseconds timeout)
{
    const Delivery delivery = deliver(name, request, timeout, timeout);
    if (delivery.outcome != Delivery::Outcome::Answered)
        return std::nullopt;
    return delivery.answer;
}

Delivery deliver(const QString &name, const InstanceRequest &request, std::chrono::milliseconds answerWait,
                 std::chrono::milliseconds patience, const std::function<void()> &onSlow)
{
    // One deadline spans connecting, writing and reading. With an answerWait of 2 s and a patience
    // of 10 s, connecting may take 2 s, and everything together 10 s.
    const QDeadlineTimer deadline(std::max(answerWait, patience));
    QDeadlineTimer slow(answerWait);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(std::min(answerWait, patience).count())))
        return {Delivery::Outcome::NoClient, {}};
    socket.write(encodeInstanceRequest(request));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return {Delivery::Outcome::Busy, {}};
    while (!socket.canReadLine()) {
        // Reached only while no full line is buffered, so an answer that arrived before the peer
        // hung up is still returned.
        if (socket.bytesAvailable() > kInstanceLineLimit || socket.state() != QLocalSocket::ConnectedState)
            return {Delivery::Outcome::Busy, {}};
        if (deadline.hasExpired())
            return {Delivery::Outcome::Busy, {}};
        // Woken at the end of the first wait, to say that this takes long.
        const qint64 step = slow.isForever() ? deadline.remainingTime()
                                             : std::min(slow.remainingTime(), deadline.remainingTime());
        if (!socket.waitForReadyRead(int(std::max<qint64>(step, 1))) && !slow.isForever() && slow.hasExpired()) {
            // Forever marks the notice as given: onSlow cannot run again, and later steps wait for
            // the deadline alone.
            slow = QDeadlineTimer(QDeadlineTimer::Forever);
            if (onSlow)
                onSlow();
        }
    }
    QByteArray line = socket.readLine(kInstanceLineLimit + 1);
    line.chop(1);
    return {Delivery::Outcome::Answered, line};
}

} // namespace InstanceClient
