// SPDX-License-Identifier: MIT
#include "UserAgentClient.h"

#include "HeaderArrival.h"
#include "HttpClientException.h"
#include "ReplyBodyLimit.h"
#include "services/host/UserAgent.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Sends requests under the application's User-Agent and yields either a stream whose headers have
// arrived or a fully read response. Both routes go through openAfterHeaders(), which calls start()
// and waits for the headers within their own limit; sendAndRead() then caps the body and waits for
// its end. A deadline on the whole transfer marks the reply with this property before aborting it,
// so that later checks can tell an expired deadline from other cancelled transfers.
const char *const AbandonedProperty = "halvexAbandoned";

// Errors of the connection itself (1-199) leave no trustworthy response even
// when a status line had already arrived.
bool lostConnection(const QNetworkReply &reply)
{
    // A 404 carries error 203 and so counts as an answer, while a refused connection (1) does not.
    const int code = static_cast<int>(reply.error());
    return code >= 1 && code <= 199;
}

QString abandonedMessage(std::chrono::milliseconds deadline)
{
    return QStringLiteral("request abandoned after %1s").arg(QString::number(deadline.count() / 1000.0));
}

} // namespace

UserAgentClient::UserAgentClient(std::chrono::milliseconds headerLimit, QObject *parent)
    : QObject(parent), m_network(this), m_headerLimit(headerLimit)
{
}

QString UserAgentClient::timeoutMessage(std::chrono::milliseconds limit)
{
    return QStringLiteral("request timed out after %1s — check network / DNS")
        .arg(QString::number(limit.count() / 1000.0));
}

QCoro::Task<HttpResponse> UserAgentClient::send(const HttpRequest &request)
{
    // The coroutine receives its own copy of the request, which stays valid while it is suspended.
    return sendAndRead(request);
}

QCoro::Task<ResponseStream> UserAgentClient::open(const HttpRequest &request)
{
    return openAfterHeaders(request);
}

QNetworkReply *UserAgentClient::start(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // A User-Agent set by the caller is kept.
    if (!request.hasHeader(QByteArrayLiteral("User-Agent")))
        networkRequest.setRawHeader(QByteArrayLiteral("User-Agent"), UserAgent::value().toUtf8());
    QNetworkReply *reply = m_network.sendCustomRequest(networkRequest, request.method, request.body);
    if (request.deadline.count() > 0) {
        // With the reply as context object, the timer callback is dropped when the reply is
        // destroyed, so the raw pointer cannot dangle.
        QTimer::singleShot(request.deadline, reply, [reply] {
            if (reply->isFinished())
                return;
            // Marked first, since abort() emits finished() immediately and a waiting coroutine may
            // check the property right then.
            reply->setProperty(AbandonedProperty, true);
            reply->abort();
        });
    }
    return reply;
}

QCoro::Task<ResponseStream> UserAgentClient::openAfterHeaders(HttpRequest request)
{
    const std::chrono::milliseconds limit = request.headerLimit.count() > 0 ? request.headerLimit : m_headerLimit;
    // The stream owns the reply from here on, so each throw below also aborts the transfer.
    ResponseStream stream(start(request));
    HeaderArrival arrival(stream.reply(), limit);
    // Awaiting a signal that has already been emitted would never resume.
    if (!arrival.isSettled())
        co_await qCoro(&arrival, &HeaderArrival::settled);

    // Fetched only after the wait, as the reply may have been destroyed meanwhile and is then
    // null.
    QNetworkReply *reply = stream.reply();
    if (arrival.timedOut())
        throw HttpClientException(HttpClientException::Kind::Timeout, timeoutMessage(limit), request.url);
    if (!reply)
        throw HttpClientException(HttpClientException::Kind::Other, QStringLiteral("request cancelled"), request.url);
    if (reply->property(AbandonedProperty).toBool())
        throw HttpClientException(HttpClientException::Kind::Timeout, abandonedMessage(request.deadline), request.url);
    // An unfinished reply passes: its headers are in and the body may still be coming.
    if (reply->isFinished() && (lostConnection(*reply) || stream.status() == 0))
        throw HttpClientException::fromReply(*reply);
    co_return stream;
}

QCoro::Task<HttpResponse> UserAgentClient::sendAndRead(HttpRequest request)
{
    // Set before start() runs, which arms a timer only for a positive deadline. Through open(), a
    // request without one has no limit on its body.
    if (request.deadline.count() <= 0)
        request.deadline = m_answerLimit;
    ResponseStream stream = co_await openAfterHeaders(request);
    if (stream.reply()) {
        ReplyBodyLimit::watch(stream.reply(), request.bodyLimit);
        // The length may have been announced with the headers, and part of
        // the body may have come with them.
        const qint64 announced = stream.reply()->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A limit of 0 or less skips this check, and a missing length reads as 0, leaving the
        // bytes already received to decide.
        if (request.bodyLimit > 0
            && (announced > request.bodyLimit || stream.reply()->bytesAvailable() > request.bodyLimit))
            throw HttpClientException(HttpClientException::Kind::Other, ReplyBodyLimit::message(request.bodyLimit),
                                      request.url);
    }
    if (stream.reply() && !stream.reply()->isFinished())
        co_await stream.reply();

    QNetworkReply *reply = stream.reply();
    if (!reply)
        throw HttpClientException(HttpClientException::Kind::Other, QStringLiteral("request cancelled"), request.url);
    // Size comes before the connection errors because an aborted reply reports error 5, which
    // lostConnection() would count as a lost connection.
    if (ReplyBodyLimit::exceeded(*reply))
        throw HttpClientException(HttpClientException::Kind::Other, ReplyBodyLimit::message(request.bodyLimit),
                                  request.url);
    if (reply->property(AbandonedProperty).toBool())
        throw HttpClientException(HttpClientException::Kind::Timeout, abandonedMessage(request.deadline), request.url);
    if (lostConnection(*reply) || stream.status() == 0)
        throw HttpClientException::fromReply(*reply);

    HttpResponse response;
    response.status = stream.status();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    response.url = request.url;
    co_return response;
}
