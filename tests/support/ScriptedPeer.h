// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <chrono>
#include <functional>
#include <memory>

// A clock the test moves by hand: the engine reads it, scripted peers
// advance it right before they answer, so rates and round trips come out
// of recorded times exactly.
class FakeClock {
public:
    std::function<std::chrono::microseconds()> function() const
    {
        const std::shared_ptr<std::chrono::microseconds> now = m_now;
        return [now] { return *now; };
    }
    void advance(std::chrono::microseconds by) { *m_now += by; }

private:
    std::shared_ptr<std::chrono::microseconds> m_now =
        std::make_shared<std::chrono::microseconds>(std::chrono::seconds(1000));
};

// One accepted connection of a scripted peer.
struct PeerConnection {
    QTcpSocket *socket = nullptr;
    QByteArray received;       // everything the client sent
    QByteArray payload;        // what it sent to the service (after SOCKS, if any)
    QByteArray socksGreeting;  // proxies only
    QByteArray connectRequest; // proxies only
    quint16 requestedPort = 0; // proxies only
    int handled = 0;           // the service's own progress marker
    bool open = true;
};

// A loopback TCP server whose every connection is driven by a script, called
// on connection and again whenever bytes arrive.
class ScriptedPeer {
public:
    using Script = std::function<void(PeerConnection &)>;

    explicit ScriptedPeer(Script script) : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptAll(); });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString listen() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    const QList<std::shared_ptr<PeerConnection>> &connections() const { return m_connections; }
    int openConnections() const
    {
        int open = 0;
        for (const auto &connection : m_connections)
            open += connection->open ? 1 : 0;
        return open;
    }

private:
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto connection = std::make_shared<PeerConnection>();
            connection->socket = socket;
            m_connections.append(connection);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
                connection->received += connection->socket->readAll();
                m_script(*connection);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [connection] { connection->open = false; });
            m_script(*connection);
        }
    }

    QTcpServer m_server;
    Script m_script;
    QList<std::shared_ptr<PeerConnection>> m_connections;
};

// ---- scripts -------------------------------------------------------------------------

// A well-behaved SOCKS5 proxy that serves the requested connection itself
// with `service` (its payload is what follows the SOCKS exchange).
inline ScriptedPeer::Script socksProxy(ScriptedPeer::Script service)
{
    return [service](PeerConnection &c) {
        constexpr int kGreeting = 3;
        constexpr int kRequest = 10;
        if (c.socksGreeting.isEmpty()) {
            if (c.received.size() < kGreeting)
                return;
            c.socksGreeting = c.received.left(kGreeting);
            c.socket->write(QByteArray("\x05\x00", 2));
        }
        if (c.connectRequest.isEmpty()) {
            if (c.received.size() < kGreeting + kRequest)
                return;
            c.connectRequest = c.received.mid(kGreeting, kRequest);
            c.requestedPort = qFromBigEndian<quint16>(c.connectRequest.constData() + 8);
            c.socket->write(QByteArray("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x00", 10));
        }
        c.payload = c.received.mid(kGreeting + kRequest);
        service(c);
    };
}

// Serves the payload as it is (a measurement service reached directly).
inline ScriptedPeer::Script direct(ScriptedPeer::Script service)
{
    return [service](PeerConnection &c) {
        c.payload = c.received;
        service(c);
    };
}

// Echoes probes after the mode header. Before answering probe i it moves the
// clock by roundTrips[i] (when given); after `closeAfter` replies it closes.
inline ScriptedPeer::Script latencyService(FakeClock *clock, QList<std::chrono::microseconds> roundTrips,
                                           int closeAfter = -1)
{
    return [clock, roundTrips, closeAfter](PeerConnection &c) {
        while ((closeAfter < 0 || c.handled < closeAfter) && c.payload.size() >= 4 + 8 * (c.handled + 1)) {
            if (clock && c.handled < roundTrips.size())
                clock->advance(roundTrips[c.handled]);
            c.socket->write(c.payload.mid(4 + 8 * c.handled, 8));
            ++c.handled;
            if (c.handled == closeAfter)
                c.socket->disconnectFromHost();
        }
    };
}

// Once the mode header is in: moves the clock by `after`, sends `bytes`
// bytes and closes (unless `keepOpen`).
inline ScriptedPeer::Script downloadService(FakeClock *clock, std::chrono::microseconds after, qint64 bytes,
                                            bool keepOpen = false)
{
    return [clock, after, bytes, keepOpen](PeerConnection &c) {
        if (c.handled > 0 || c.payload.size() < 4)
            return;
        c.handled = 1;
        if (clock)
            clock->advance(after);
        c.socket->write(QByteArray(bytes, 'd'));
        if (!keepOpen)
            c.socket->disconnectFromHost();
    };
}

// When the first uploaded bytes after the mode header arrive: moves the clock
// by `after`, then acknowledges `acknowledged` bytes (if not negative) or
// closes (if `closeInstead`); otherwise it just swallows what comes.
inline ScriptedPeer::Script uploadService(FakeClock *clock, std::chrono::microseconds after, qint64 acknowledged,
                                          bool closeInstead = false)
{
    return [clock, after, acknowledged, closeInstead](PeerConnection &c) {
        if (c.handled > 0 || c.payload.size() <= 4)
            return;
        c.handled = 1;
        if (clock)
            clock->advance(after);
        if (acknowledged >= 0) {
            QByteArray ack(8, '\0');
            qToBigEndian<quint64>(quint64(acknowledged), ack.data());
            c.socket->write(ack);
        } else if (closeInstead) {
            c.socket->disconnectFromHost();
        }
    };
}

// Serves the three measurement ports behind one SOCKS5 proxy.
inline ScriptedPeer::Script measurementProxy(ScriptedPeer::Script latency, ScriptedPeer::Script download,
                                             ScriptedPeer::Script upload)
{
    return socksProxy([latency, download, upload](PeerConnection &c) {
        switch (c.requestedPort) {
        case 1:
            download(c);
            break;
        case 2:
            upload(c);
            break;
        case 3:
            latency(c);
            break;
        default:
            break;
        }
    });
}
