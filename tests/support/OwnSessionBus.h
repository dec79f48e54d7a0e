// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

// A session bus of the test's own with the accessibility bus of at-spi2-core
// on it, made before the application so that Qt's accessibility bridge
// finds them: Qt passes accessibility events on (QAccessible::isActive())
// only once the bridge is connected. No other program shares the bus. Plain
// POSIX, as no Qt application exists yet.
class OwnSessionBus
{
public:
    OwnSessionBus() = default;
    OwnSessionBus(const OwnSessionBus &) = delete;
    OwnSessionBus &operator=(const OwnSessionBus &) = delete;
    ~OwnSessionBus()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; the
    // reason when it could not.
    QString start()
    {
        FILE *daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!daemon)
            return QStringLiteral("dbus-daemon is needed (package dbus)");
        char address[512] = {};
        char pid[32] = {};
        const bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
        ::pclose(daemon);
        if (!read)
            return QStringLiteral("dbus-daemon printed no address");
        m_pid = static_cast<pid_t>(std::atoi(pid));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed());
        // Qt waits for the accessibility bus to appear and never starts it;
        // asking for its address does (as a desktop's first accessible
        // program would).
        if (std::system("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress >/dev/null") != 0)
            return QStringLiteral("the accessibility bus did not start (package at-spi2-core)");
        return {};
    }

private:
    pid_t m_pid = 0;
};
