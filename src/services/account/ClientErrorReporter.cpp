// SPDX-License-Identifier: MIT
#include "ClientErrorReporter.h"

#include "AccountProvider.h"
#include "ErrorLogText.h"
#include "OrderedJsonObject.h"
#include "services/host/UserAgent.h"
#include "util/ConsoleLog.h"

#include <QPointer>

ClientErrorReporter::ClientErrorReporter(AccountProvider &account, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_account(account), m_client(limit), m_limit(limit)
{
}

QByteArray ClientErrorReporter::body(const QString &message, const std::optional<QString> &serverAddr,
                                     const std::optional<QString> &sni)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("message"), message);
    if (serverAddr && !serverAddr->isEmpty())
        json.insert(QStringLiteral("server_addr"), *serverAddr);
    if (sni && !sni->isEmpty())
        json.insert(QStringLiteral("sni"), *sni);
    json.insert(QStringLiteral("client_version"), UserAgent::value());
    json.insert(QStringLiteral("platform"), UserAgent::platform());
    return json.toJson();
}

// Not a coroutine itself: the referenced strings are copied into send()'s by-value parameters
// during this call, so the caller's may go away while the request is under way.
QCoro::Task<void> ClientErrorReporter::report(const QString &message, const std::optional<QString> &serverAddr,
                                              const std::optional<QString> &sni)
{
    return send(message, serverAddr, sni);
}

QCoro::Task<void> ClientErrorReporter::send(QString message, std::optional<QString> serverAddr,
                                            std::optional<QString> sni)
{
    const QString baseUrl = m_account.serverUrl().value_or(QString()).trimmed();
    const std::optional<Session> &session = m_account.session();
    if (baseUrl.isEmpty() || !session)
        co_return;

    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = QUrl(baseUrl + QStringLiteral("/v1/support/client-errors"));
    // The token as it is: an expired one is sent unchanged and never renewed.
    request.headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + session->accessToken.toUtf8()}};
    request.body = body(message, serverAddr, sni);
    request.deadline = m_limit;
    try {
        // Status and body are of no interest: a 401 or 500 is not a failure here.
        co_await m_client.send(request);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("ClientErrorReporter: report failed: %1\n").arg(ErrorLogText::of(error)));
    }
}
