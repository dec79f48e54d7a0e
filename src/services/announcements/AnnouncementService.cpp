// SPDX-License-Identifier: MIT
#include "AnnouncementService.h"

#include "services/account/AccountProvider.h"
#include "services/account/ApiException.h"
#include "services/account/JsonFields.h"

#include <QUrl>

namespace {

// Talks to the announcement endpoints with the account's access token. fetch and dismiss check
// ready, build an encoded path and hand it to authorized, which runs the request inside the
// account's withAccess. A status outside 200 to 299 becomes an ApiException there, so a 401
// reaches withAccess as an exception and can lead to a renewed token and a second try. Only a
// successful response comes back to be parsed.
void checkStatus(const HttpResponse &response)
{
    if (response.status == 401)
        throw ApiException(QStringLiteral("unauthorized"), 401);
    if (response.status < 200 || response.status > 299)
        throw ApiException(QStringLiteral("http_%1").arg(response.status), response.status);
}

HttpRequest request(const QByteArray &method, const QUrl &url, const QString &accessToken)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + accessToken.toUtf8()}};
    return request;
}

} // namespace

// The constructor is private, so instances come from here, already held by the shared_ptr that
// shared_from_this in authorized depends on.
std::shared_ptr<AnnouncementService> AnnouncementService::create(AccountProvider &account,
                                                                 std::chrono::milliseconds limit)
{
    // Deleted from the event loop: the last holder may let go from inside a
    // reply's completion.
    return std::shared_ptr<AnnouncementService>(new AnnouncementService(account, limit),
                                                [](AnnouncementService *service) { service->deleteLater(); });
}

AnnouncementService::AnnouncementService(AccountProvider &account, std::chrono::milliseconds limit)
    : m_account(&account), m_client(limit)
{
}

// m_account is a QPointer and turns null when the account is destroyed, so it is tested before the
// calls on it.
bool AnnouncementService::ready() const
{
    return m_account && m_account->hasService() && m_account->signedIn();
}

// Expects ready() to have been true, as m_account is used here without a test. The result travels
// through the shared response, because the call given to withAccess returns nothing.
QCoro::Task<HttpResponse> AnnouncementService::authorized(QByteArray method, QString pathAndQuery)
{
    // Holds the service, and with it m_client, until the request ends; the call below refers to
    // the client by reference.
    const std::shared_ptr<AnnouncementService> keepAlive = shared_from_this();
    const QString baseUrl = m_account->serverUrlText();
    PlainHttpClient &client = m_client;
    auto response = std::make_shared<HttpResponse>();
    // May run twice, once per token, so it copies its captures into each request instead of moving
    // them. A second run overwrites the first response.
    AccountProvider::Authorized<void> call = [&client, method, baseUrl, pathAndQuery,
                                              response](AccountService &, QString accessToken) -> QCoro::Task<void> {
        // The inner coroutine captures nothing and receives everything as parameters, which live
        // in its own frame. A coroutine that used the outer captures would depend on that lambda
        // outliving the wait.
        return
            [](PlainHttpClient &client, HttpRequest request, std::shared_ptr<HttpResponse> out) -> QCoro::Task<void> {
                *out = co_await client.send(request);
                checkStatus(*out);
            }(client, request(method, QUrl(baseUrl + pathAndQuery), accessToken), response);
    };
    co_await m_account->withAccess(std::move(call));
    co_return *response;
}

QCoro::Task<QList<Announcement>> AnnouncementService::fetch(QString language)
{
    if (!ready())
        co_return QList<Announcement>();
    QString path = QStringLiteral("/v1/me/announcements");
    // With "en" the path ends in "?lang=en"; an empty language leaves the query out.
    if (!language.isEmpty())
        path += QStringLiteral("?lang=") + AccountService::encodeComponent(language);
    const HttpResponse response = co_await authorized(QByteArrayLiteral("GET"), path);
    co_return Announcement::listFromJson(JsonFields::decodeObject(response.body));
}

QCoro::Task<void> AnnouncementService::dismiss(QString id)
{
    if (!ready())
        co_return;
    // Encoded, so an id can never reach another path of the server.
    const QString path = QStringLiteral("/v1/me/announcements/") + AccountService::encodeComponent(id)
                         + QStringLiteral("/dismiss");
    co_await authorized(QByteArrayLiteral("POST"), path);
}
