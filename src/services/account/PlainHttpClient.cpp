// SPDX-License-Identifier: MIT
#include "PlainHttpClient.h"

#include "HttpClientException.h"
#include "ReplyBodyLimit.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

// Runs one HTTP exchange per call and turns its outcome into a response or an HttpClientException.
// send() hands the request to the coroutine exchange(), which starts the reply, arms the body
// limit and a timer, and suspends until the reply ends. It then tests the endings in a fixed
// order: reply gone, timed out, too large, connection lost, and last a response of any status.
PlainHttpClient::PlainHttpClient(std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent), m_network(this), m_limit(limit)
{
}

QCoro::Task<HttpResponse> PlainHttpClient::send(const HttpRequest &request)
{
    // exchange() takes the request by value, so its coroutine frame holds a copy and the caller's
    // object may go away during the wait.
    return exchange(request);
}

QCoro::Task<HttpResponse> PlainHttpClient::exchange(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    // A redirect comes back to the caller as a 3xx response instead of being followed.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QPointer<QNetworkReply> reply = m_network.sendCustomRequest(networkRequest, request.method, request.body);
    ReplyBodyLimit::watch(reply.data(), request.bodyLimit);
    const std::chrono::milliseconds limit = request.deadline.count() > 0 ? request.deadline : m_limit;
    auto timedOut = std::make_shared<bool>(false);
    // The flag is set before abort(), because abort() emits finished() at once and may resume the
    // waiting coroutine, which reads it.
    QTimer::singleShot(limit, reply.data(), [reply, timedOut] {
        if (!reply || reply->isFinished())
            return;
        *timedOut = true;
        reply->abort();
    });

    if (!reply->isFinished())
        co_await reply.data();
    if (!reply)
        throw HttpClientException(HttpClientException::Kind::Other, QStringLiteral("request cancelled"), request.url);
    // Deletion is deferred because the coroutine may be running inside the reply's own finished()
    // signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> release(reply.data(),
                                                                      [](QNetworkReply *r) { r->deleteLater(); });
    if (*timedOut) {
        throw HttpClientException(HttpClientException::Kind::Timeout,
                                  QStringLiteral("request timed out after %1s").arg(limit.count() / 1000.0),
                                  request.url);
    }
    if (ReplyBodyLimit::exceeded(*reply))
        throw HttpClientException(HttpClientException::Kind::Other, ReplyBodyLimit::message(request.bodyLimit),
                                  request.url);
    // Without a status line this is 0. A 404 sets error 203, above the connection range, and so is
    // returned as a response.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int error = static_cast<int>(reply->error());
    // Errors of the connection itself leave no trustworthy response.
    if (status == 0 || (error >= 1 && error <= 199))
        throw HttpClientException::fromReply(*reply);

    HttpResponse response;
    response.status = status;
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    response.url = request.url;
    co_return response;
}
