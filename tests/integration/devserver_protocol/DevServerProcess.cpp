// SPDX-License-Identifier: MIT
#include "DevServerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

// Runs the emulator as a child process and learns its address from its standard output. start()
// has to succeed before port() or origin() mean anything, as the port stays 0 until the
// announcement line is matched. Stopping asks first and kills after 10 seconds; the destructor
// does the same, so a test that returns early leaves no process behind.
DevServerProcess::~DevServerProcess()
{
    stop();
}

bool DevServerProcess::start(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(HALVEX_DEVSERVER_PATH));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    static const QRegularExpression announcement(
        QStringLiteral("^halvex-devserver listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    QByteArray pending;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Buffered lines are used up first, because waitForReadyRead() reports new data alone. It
        // gives false when time runs out or the process ends.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch match = announcement.match(line);
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return true;
            }
        }
    }
    m_error = QStringLiteral("no listening line; stderr: ") + QString::fromUtf8(m_process.readAllStandardError());
    return false;
}

bool DevServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return exitCode() == 0;
    terminate();
    if (waitForExit(10000))
        return exitCode() == 0;
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

bool DevServerProcess::terminate()
{
    if (m_process.state() != QProcess::Running)
        return false;
    m_process.terminate();
    return true;
}

bool DevServerProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, so the state is looked
    // at first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QString DevServerProcess::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
