// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <string>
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
//
// With Services::None the bus starts nothing on demand: no service the
// machine has installed (a keyring daemon, the accessibility bus) can answer
// on it, as on a desktop without them.
class OwnSessionBus {
public:
    enum class Services { Installed, None };

    explicit OwnSessionBus(Services services = Services::Installed) : m_services(services) { }
    OwnSessionBus(const OwnSessionBus &) = delete;
    OwnSessionBus &operator=(const OwnSessionBus &) = delete;
    ~OwnSessionBus()
    {
        if (!m_config.empty())
            ::unlink(m_config.c_str());
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; the
    // reason when it could not.
    QString start()
    {
        std::string configArgument = "--session";
        if (m_services == Services::None) {
            if (!writeBareConfig())
                return QStringLiteral("no configuration file for dbus-daemon");
            configArgument = "--config-file=" + m_config;
        }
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
            ::execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--print-address=1", nullptr);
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
        if (m_services == Services::None)
            return {};
        // Qt waits for the accessibility bus to appear and never starts it;
        // asking for its address does (as a desktop's first accessible
        // program would).
        if (std::system("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress >/dev/null")
            != 0)
            return QStringLiteral("the accessibility bus did not start (package at-spi2-core)");
        return {};
    }

private:
    // A session bus's rules with no folder of services to start.
    bool writeBareConfig()
    {
        char path[] = "/tmp/halvex-bare-bus-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0)
            return false;
        m_config = path;
        const std::string text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    }

    Services m_services;
    std::string m_config;
    pid_t m_pid = 0;
};
