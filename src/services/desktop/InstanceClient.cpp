// SPDX-License-Identifier: MIT
#include "InstanceClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace InstanceClient {

// Talks to the running client with blocking socket calls. This probe only learns whether a
// connection is accepted and sends nothing; send goes on to write one encoded request and collect
// one answer line.
bool isAnswering(const QString &name, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    const bool connected = socket.waitForConnected(int(timeout.count()));
    socket.abort();
    return connected;
}

std::optional<QByteArray> send(const QString &name, const InstanceRequest &request,
                               std::chrono::milliseconds timeout)
{
    // One deadline spans connecting, writing and reading: with 1000 ms, a connection that takes
    // 400 leaves 600 for the rest.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    socket.write(encodeInstanceRequest(request));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return std::nullopt;
    // The answer may arrive in pieces, so reading waits for its newline.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || socket.bytesAvailable() > kInstanceLineLimit
            || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    QByteArray line = socket.readLine(kInstanceLineLimit + 1);
    line.chop(1);
    return line;
}

} // namespace InstanceClient
