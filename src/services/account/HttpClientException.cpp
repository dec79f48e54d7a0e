// SPDX-License-Identifier: MIT
#include "HttpClientException.h"

#include "ErrorLogText.h"

namespace {

HttpClientException::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpClientException::Kind::Tls;
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpClientException::Kind::Other;
    default:
        break;
    }
    // Connection-level (1-99) and proxy (101-199) failures.
    const int code = static_cast<int>(error);
    if (code >= 1 && code <= 199)
        return HttpClientException::Kind::Socket;
    return HttpClientException::Kind::Other;
}

} // namespace

HttpClientException::HttpClientException(Kind kind, const QString &message, const QUrl &url)
    // The text reaches logs: no query (it may hold a one-time code), also
    // where the network stack's own message repeats the address.
    : TextException(QStringLiteral("HttpClientException: %1, uri=%2")
                        .arg(ErrorLogText::withoutQuery(message, url), ErrorLogText::url(url))),
      m_kind(kind), m_message(message), m_url(url)
{
}

HttpClientException HttpClientException::fromReply(const QNetworkReply &reply)
{
    return HttpClientException(kindOf(reply.error()), reply.errorString(), reply.request().url());
}
