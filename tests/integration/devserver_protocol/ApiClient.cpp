// SPDX-License-Identifier: MIT
#include "ApiClient.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

// Builds HTTP requests from a base URL plus a path and turns each answer into a plain ApiReply
// value. The get, post, put and del calls block: they start the transfer and hand the reply to
// await(), which spins a local event loop until the reply finishes or the time-out passes.
// openStream() skips that wait and returns the live reply, which its caller has to dispose of.
constexpr int ReplyTimeoutMs = 15000;

} // namespace

ApiClient::ApiClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) { }

QNetworkRequest ApiClient::request(const QString &path, const QString &token) const
{
    QNetworkRequest request(QUrl(m_baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Qt 6 follows redirects by default. Without this a 302 would be replaced by the answer of its
    // target, and callers could check neither the status nor the Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

ApiReply ApiClient::get(const QString &path, const QString &token, const QByteArray &ifNoneMatch)
{
    QNetworkRequest req = request(path, token);
    if (!ifNoneMatch.isEmpty())
        req.setRawHeader("If-None-Match", ifNoneMatch);
    return await(m_network.get(req));
}

ApiReply ApiClient::post(const QString &path, const QJsonObject &body, const QString &token)
{
    return postRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

ApiReply ApiClient::postRaw(const QString &path, const QByteArray &body, const QString &token)
{
    return await(m_network.post(request(path, token), body));
}

ApiReply ApiClient::put(const QString &path, const QJsonObject &body, const QString &token)
{
    return await(m_network.put(request(path, token), QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

ApiReply ApiClient::del(const QString &path, const QString &token)
{
    return await(m_network.deleteResource(request(path, token)));
}

QNetworkReply *ApiClient::openStream(const QString &path, const QString &token)
{
    QNetworkRequest req = request(path, token);
    req.setRawHeader("Accept", "text/event-stream");
    req.setRawHeader("Cache-Control", "no-cache");
    return m_network.get(req);
}

ApiReply ApiClient::await(QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply awaited late may have finished already. Its signal does not come again, so waiting
    // for it would use up the full 15 seconds.
    if (!reply->isFinished())
        finished.wait(ReplyTimeoutMs);
    ApiReply out;
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        // A body that is not a JSON object, such as "[]" or plain text, gives an empty object
        // here; `body` still holds the raw bytes.
        out.json = QJsonDocument::fromJson(out.body).object();
        out.etag = reply->rawHeader("ETag");
        out.location = reply->rawHeader("Location");
        out.contentType = reply->rawHeader("Content-Type");
    } else {
        reply->abort();
    }
    // await() consumes the reply: the caller must not touch the pointer afterwards.
    reply->deleteLater();
    return out;
}
