// SPDX-License-Identifier: MIT
// AccountService: the account's configuration, its event stream and the
// location catalogue.
#include "AccountService.h"

#include "ConfigEventStream.h"
#include "JsonFields.h"

namespace {

// The tag is taken by value, since the caller's reference may be gone by the time the response
// arrives.
QCoro::Task<ClientConfigBlob> configOf(QCoro::Task<HttpResponse> pending, std::optional<QString> sentTag)
{
    const HttpResponse response = co_await pending;
    // Must come before ensureOk(), which rejects 304. The empty config tells the caller to keep
    // the one it holds, and returning the sent tag lets it store the result's tag in both cases.
    if (response.status == 304)
        co_return ClientConfigBlob{std::nullopt, sentTag};
    AccountService::ensureOk(response);
    ClientConfigBlob blob;
    blob.config = JsonFields::decodeObject(response.body);
    // The header is optional: without it the blob keeps its default tag.
    if (const std::optional<QByteArray> etag = response.header(QByteArrayLiteral("etag")))
        blob.etag = QString::fromUtf8(*etag);
    co_return blob;
}

QCoro::Task<QList<LocationCountry>> catalogueOf(QCoro::Task<HttpResponse> pending)
{
    const HttpResponse response = co_await pending;
    AccountService::ensureOk(response);
    co_return LocationCountry::listFromJson(JsonFields::decodeObject(response.body));
}

} // namespace

QCoro::Task<ClientConfigBlob> AccountService::getConfig(const QString &accessToken, const LocationSelection &location,
                                                        const std::optional<QString> &etag)
{
    Headers headers = authHeaders(accessToken);
    // Without a tag the request is unconditional. A tag is sent back unchanged, as configOf()
    // received it from the server.
    if (etag)
        headers.append({QByteArrayLiteral("If-None-Match"), etag->toUtf8()});
    QString path = QStringLiteral("/v1/me/config");
    QStringList query;
    // Only values are encoded, so keys must already be valid in a URL. A key k with the value "a
    // b" gives "k=a%20b"; encoding after joining would also escape the "=" and "&".
    for (const auto &[key, value] : location.queryParameters())
        query.append(key + QLatin1Char('=') + encodeComponent(value));
    if (!query.isEmpty())
        path += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return configOf(exchange(QByteArrayLiteral("GET"), path, headers), etag);
}

// Builds the request by hand because exchange() would send it at once and wait for a complete
// response. The stream is given a shared_ptr to the service, so the service outlives its other
// owners while the stream holds it.
std::unique_ptr<ConfigEventStream> AccountService::streamConfigEvents(const QString &accessToken)
{
    HttpRequest request;
    request.url = QUrl(m_baseUrl + QStringLiteral("/v1/me/config/stream"));
    request.headers = authHeaders(accessToken);
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("text/event-stream")});
    request.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
    return std::make_unique<ConfigEventStream>(shared_from_this(), std::move(request));
}

QCoro::Task<QList<LocationCountry>> AccountService::getLocations()
{
    // No Authorization: the catalogue is public. The User-Agent still goes.
    return catalogueOf(exchange(QByteArrayLiteral("GET"), QStringLiteral("/v1/locations"), {}));
}
