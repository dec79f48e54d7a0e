// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; the
    // reason when it could not.
    QString start()
    {
        int out[2];
        if (::pipe(out) != 0)
            return QStringLiteral("no pipe for dbus-daemon");
        m_pid = ::fork();
        if (m_pid == 0) {
            // The bus (and the accessibility bus, which leaves with it) ends
            // with the test, also one that crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        FILE *printed = ::fdopen(out[0], "r");
        char address[512] = {};
        const bool read = printed && std::fgets(address, sizeof address, printed);
        if (printed)
            std::fclose(printed);
        if (m_pid < 0 || !read)
            return QStringLiteral("dbus-daemon is needed (package dbus)");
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
