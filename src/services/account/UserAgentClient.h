// SPDX-License-Identifier: MIT
#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "ResponseStream.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include <chrono>

// The one HTTP client of the account server's services, over one network
// manager (one connection pool). Every request gets the application's
// User-Agent unless the caller set one, and waits at most headerLimit() for
// the status line and headers. A response read whole must also be complete
// within answerLimit() (a body that stalls after the headers would otherwise
// hold its caller for ever); a response opened for reading as it arrives has
// no such limit, so event streams stay open. TLS peers are always verified:
// certificate errors fail the request.
//
// Failures without an HTTP response throw HttpClientException; a response
// of any status is a result, never an exception.
class UserAgentClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultHeaderLimit{15000};
    static constexpr std::chrono::milliseconds DefaultAnswerLimit{30000};
    // For an answer that carries the only copy of something (renewed session
    // tokens): giving it up loses that for good, so it is waited for longer.
    static constexpr std::chrono::milliseconds DefaultRenewalLimit{60000};

    explicit UserAgentClient(std::chrono::milliseconds headerLimit = DefaultHeaderLimit, QObject *parent = nullptr);

    std::chrono::milliseconds headerLimit() const { return m_headerLimit; }
    void setHeaderLimit(std::chrono::milliseconds limit) { m_headerLimit = limit; }
    // The whole exchange of send() when the request sets no deadline.
    std::chrono::milliseconds answerLimit() const { return m_answerLimit; }
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }

    // Sends the request and reads the whole response, within the request's
    // deadline or else answerLimit().
    QCoro::Task<HttpResponse> send(const HttpRequest &request);
    // Sends the request and hands back the reply as soon as its headers are
    // in, for reading the body as it arrives.
    QCoro::Task<ResponseStream> open(const HttpRequest &request);

    // "request timed out after 15s — check network / DNS" for the default limit.
    static QString timeoutMessage(std::chrono::milliseconds limit);

private:
    QCoro::Task<HttpResponse> sendAndRead(HttpRequest request);
    QCoro::Task<ResponseStream> openAfterHeaders(HttpRequest request);
    QNetworkReply *start(const HttpRequest &request);

    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_headerLimit;
    std::chrono::milliseconds m_answerLimit = DefaultAnswerLimit;
};
