// SPDX-License-Identifier: MIT
#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include <chrono>

// An HTTP client that sends requests exactly as given: unlike
// UserAgentClient it adds no User-Agent of the application (the network
// stack's own default still goes out). The whole exchange is limited to
// limit(); TLS peers are always verified.
//
// Failures without an HTTP response throw HttpClientException; a response
// of any status is a result.
class PlainHttpClient : public QObject {
    Q_OBJECT
public:
    explicit PlainHttpClient(std::chrono::milliseconds limit, QObject *parent = nullptr);

    std::chrono::milliseconds limit() const { return m_limit; }

    QCoro::Task<HttpResponse> send(const HttpRequest &request);

private:
    QCoro::Task<HttpResponse> exchange(HttpRequest request);

    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_limit;
};
