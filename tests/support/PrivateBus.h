// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

// A D-Bus daemon of the test's own, reached through a named connection, and
// python3-dbusmock services started on it: the test owns whatever answers
// there, and nothing meets the services other tests start on a shared bus.
class PrivateBus {
public:
    explicit PrivateBus(QString connectionName) : m_connectionName(std::move(connectionName)) { }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus() { stop(); }

    // Starts the daemon and connects to it; the reason when it could not.
    QString start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return QStringLiteral("dbus-daemon is needed (package dbus)");
        if (!m_daemon.waitForReadyRead(5000))
            return QStringLiteral("dbus-daemon printed no address");
        m_address = m_daemon.readLine().trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon printed no address");
        if (!QDBusConnection::connectToBus(QString::fromUtf8(m_address), m_connectionName).isConnected())
            return QStringLiteral("could not connect to the private bus");
        return {};
    }

    void stop()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QDBusConnection connection() const { return QDBusConnection(m_connectionName); }

    // `python -m dbusmock arguments`, told the bus by `addressVariable`
    // (DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS); null unless
    // `busName` appeared on the bus.
    std::unique_ptr<QProcess> startMock(const QString &python, const QStringList &arguments,
                                        const QString &addressVariable, const QString &busName) const
    {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(addressVariable, QString::fromUtf8(m_address));
        mock->setProcessEnvironment(env);
        // Its log of every call is of no use here; errors still show.
        mock->setStandardOutputFile(QProcess::nullDevice());
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock->start(python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        if (!mock->waitForStarted(10000))
            return nullptr;
        QDBusConnectionInterface *names = connection().interface();
        if (!QTest::qWaitFor([&] { return names->isServiceRegistered(busName).value(); }, 30000)) {
            mock->kill();
            mock->waitForFinished(5000);
            return nullptr;
        }
        return mock;
    }

    // Ends the mock; false when `busName` stayed on the bus.
    bool stopMock(std::unique_ptr<QProcess> &mock, const QString &busName) const
    {
        if (!mock)
            return true;
        mock->terminate();
        mock->waitForFinished(10000);
        mock.reset();
        QDBusConnectionInterface *names = connection().interface();
        return QTest::qWaitFor([&] { return !names->isServiceRegistered(busName).value(); }, 10000);
    }

private:
    QString m_connectionName;
    QProcess m_daemon;
    QByteArray m_address;
};
