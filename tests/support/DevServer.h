// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// The account server emulator for integration tests: started on a free
// loopback port with its test-control API, stopped with the fixture.
// Control calls are synchronous (they spin a local event loop).
//
// The emulator is code under test too: stopping it fails the running test
// when it did not end by itself with exit code 0 within a few seconds of
// SIGTERM, or when a sanitizer reported on its standard error at any time.
// A stop outside any test function (the fixture's destructor, after the
// run) cannot fail a test any more: it prints the fault and ends the test
// process with a failure status.
class DevServer {
public:
    // program: the emulator by default; the helper's own test gives
    // stand-ins that misbehave.
    explicit DevServer(QString program = binaryPath()) : m_program(std::move(program)) { }
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;
    ~DevServer() { stop(); }

    static QString binaryPath() { return QStringLiteral(HALVEX_DEVSERVER_PATH); }

    // Starts the emulator; false (with the reason in error()) when it does
    // not announce its port within a few seconds.
    bool start(const QStringList &extraArguments = {})
    {
        if (m_program.isEmpty()) {
            m_error = QStringLiteral("the emulator is not part of this build");
            return false;
        }
        QStringList arguments{QStringLiteral("--port"),
                              QStringLiteral("0"),
                              QStringLiteral("--test-control"),
                              QStringLiteral("--quiet"),
                              QStringLiteral("--pbkdf2-iterations"),
                              QStringLiteral("1000")};
        arguments += extraArguments;
        m_process.setProgram(m_program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_stderr.clear();
        m_origin.clear();
        m_started = true;
        m_checked = false;
        QObject::disconnect(&m_process, &QProcess::readyReadStandardError, nullptr, nullptr);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_stderr += m_process.readAllStandardError(); });
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QByteArray seen;
        while (m_origin.isEmpty() && m_process.waitForReadyRead(10000)) {
            seen += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(seen));
            if (match.hasMatch())
                m_origin = match.captured(1);
        }
        if (m_origin.isEmpty()) {
            m_stderr += m_process.readAllStandardError();
            m_error =
                QStringLiteral("no port announced: %1 %2").arg(QString::fromUtf8(seen), QString::fromUtf8(m_stderr));
            stop();
            return false;
        }
        return true;
    }

    // Stops the emulator and fails the running test on a fault (above).
    void stop()
    {
        const QString fault = stopAndCheck();
        if (!fault.isEmpty())
            reportFault(fault);
    }

    // Stops the emulator; what was wrong with how it ran and ended, or empty.
    // Only the first stop after a start looks.
    QString stopAndCheck()
    {
        if (!m_started || m_checked)
            return {};
        QString fault;
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(StopLimitMs)) {
                fault = QStringLiteral("the emulator was still running %1 ms after SIGTERM").arg(StopLimitMs);
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        } else {
            fault = QStringLiteral("the emulator ended before it was stopped");
        }
        m_checked = true;
        m_stderr += m_process.readAllStandardError();
        if (fault.isEmpty() && (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0))
            fault = m_process.exitStatus() == QProcess::NormalExit
                        ? QStringLiteral("the emulator exited with code %1").arg(m_process.exitCode())
                        : QStringLiteral("the emulator crashed");
        if (fault.isEmpty() && hasSanitizerReport(m_stderr))
            fault = QStringLiteral("a sanitizer reported in the emulator");
        if (fault.isEmpty())
            return {};
        return fault + QStringLiteral("; its standard error:\n") + QString::fromUtf8(m_stderr.right(8000));
    }

    // What the emulator wrote to its standard error so far.
    QByteArray standardError()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    static bool hasSanitizerReport(const QByteArray &text)
    {
        for (const char *marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                   "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"}) {
            if (text.contains(marker))
                return true;
        }
        return false;
    }

    QString error() const { return m_error; }
    QString origin() const { return m_origin; }
    QString apiBaseUrl() const { return m_origin + QStringLiteral("/api"); }

    // ---- Control API ----

    // Answers `status` (with `body` when given) instead of the route, for
    // `count` requests (every request when -1). path: "/api/v1/...".
    void forceStatus(const QString &path, int status, int count = -1, const QJsonValue &body = {},
                     const QString &method = {}, const QString &contentType = {})
    {
        QJsonObject rule{{"path", path}, {"status", status}};
        addRule(rule, count, body, method, contentType);
    }

    // Holds matching requests for delayMs before answering normally.
    void delay(const QString &path, int delayMs, int count = -1, const QString &method = {})
    {
        QJsonObject rule{{"path", path}, {"delay_ms", delayMs}};
        addRule(rule, count, {}, method, {});
    }

    void clearFaults() { call("DELETE", QStringLiteral("/__control/faults")); }
    void resetCounters() { call("POST", QStringLiteral("/__control/counters/reset")); }
    void reset() { call("POST", QStringLiteral("/__control/reset")); }

    // How many requests reached this API path ("/api/v1/auth/refresh").
    int requestCount(const QString &path)
    {
        return call("GET", QStringLiteral("/__control/counters")).value("paths").toObject().value(path).toInt();
    }
    int totalRequests()
    {
        int total = 0;
        const QJsonObject paths = call("GET", QStringLiteral("/__control/counters")).value("paths").toObject();
        for (const QJsonValue &count : paths)
            total += count.toInt();
        return total;
    }

    // The last request to this API path as the emulator saw it ("method",
    // "query", "user_agent", "content_type", "authorization_scheme", "body").
    QJsonObject lastRequest(const QString &path)
    {
        return call("GET", QStringLiteral("/__control/requests/last?path=")
                               + QString::fromLatin1(QUrl::toPercentEncoding(path)));
    }

    // The JSON body of the last request to this API path. The emulator
    // records a request once it has answered, so the client may hear the
    // answer a moment before the record exists: this waits for it (an
    // empty object when none comes).
    QJsonObject lastBody(const QString &path)
    {
        QJsonObject body;
        const bool recorded = QTest::qWaitFor(
            [&] {
                try {
                    body = QJsonDocument::fromJson(lastRequest(path).value("body").toString().toUtf8()).object();
                    return true;
                } catch (const std::runtime_error &) {
                    return false;
                }
            },
            5000);
        return recorded ? body : QJsonObject();
    }

    // Changes runtime settings ("access_ttl_seconds", "device_limit", ...).
    QJsonObject settings(const QJsonObject &changes)
    {
        return call("POST", QStringLiteral("/__control/settings"), changes);
    }

    QJsonArray accounts() { return call("GET", QStringLiteral("/__control/accounts")).value("accounts").toArray(); }

    // One control request; throws when it does not succeed.
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(m_origin + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, payload);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        reply->deleteLater();
        if (status < 200 || status > 299)
            throw std::runtime_error(QStringLiteral("control %1 %2 gave %3: %4")
                                         .arg(QString::fromLatin1(method), path)
                                         .arg(status)
                                         .arg(QString::fromUtf8(text))
                                         .toStdString());
        return QJsonDocument::fromJson(text).object();
    }

private:
    // Well above a clean exit, well below the emulator's keep-alive time-out
    // (5 s), which a stop that waits for idle connections would reach.
    static constexpr int StopLimitMs = 3000;

    static void reportFault(const QString &message)
    {
        if (QTest::currentTestFunction()) {
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            return;
        }
        std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(message));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    void addRule(QJsonObject rule, int count, const QJsonValue &body, const QString &method, const QString &contentType)
    {
        if (count > 0)
            rule.insert("count", count);
        if (!body.isUndefined() && !body.isNull())
            rule.insert("body", body);
        if (!method.isEmpty())
            rule.insert("method", method);
        if (!contentType.isEmpty())
            rule.insert("content_type", contentType);
        call("POST", QStringLiteral("/__control/faults"), rule);
    }

    QString m_program;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QString m_origin;
    QString m_error;
    QByteArray m_stderr;
    bool m_started = false;
    bool m_checked = false;
};
