// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

#include <QNetworkReply>
#include <QUrl>

// A request that produced no HTTP response: no route, refused or dropped
// connection, TLS failure, or a time-out. Carries the request's URL.
class HttpClientException : public TextException {
public:
    enum class Kind {
        Socket,  // the connection could not be made or was lost
        Tls,     // the TLS handshake or certificate check failed
        Timeout, // no headers in time, or the exchange was abandoned
        Other,   // any other failure of the HTTP stack
    };

    HttpClientException(Kind kind, const QString &message, const QUrl &url);

    // The failure of a finished reply that carries no usable response.
    static HttpClientException fromReply(const QNetworkReply &reply);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QUrl url() const { return m_url; }

private:
    Kind m_kind;
    QString m_message;
    QUrl m_url;
};
