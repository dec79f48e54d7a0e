// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QStringList>

// One running halvex-devserver, started on a free port. The port comes from
// the line the server prints once it listens.
class DevServerProcess {
public:
    DevServerProcess() = default;
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess &) = delete;
    DevServerProcess &operator=(const DevServerProcess &) = delete;

    // Starts the emulator with "--port 0" and `arguments`; false (with the
    // reason in errorText()) when it does not announce its port in time.
    bool start(const QStringList &arguments);
    // Terminates the process and waits for it to exit; true when it ended
    // by itself with exit code 0.
    bool stop();
    // The steps of stop(), for tests that look at them one by one.
    bool terminate();
    bool waitForExit(int timeoutMs);
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

    int port() const { return m_port; }
    QString origin() const;
    QString apiBase() const { return origin() + QStringLiteral("/api"); }
    QString errorText() const { return m_error; }
    QByteArray standardError() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
