// SPDX-License-Identifier: MIT
#pragma once

#include "ReplyBodyLimit.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <utility>

// One request for UserAgentClient or PlainHttpClient. Neither follows
// redirects: a 3xx answer reaches the caller's status check like any other.
struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    // Sent as given, in this order; names compare without regard to case.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When positive, the whole exchange is abandoned (the reply aborted)
    // after this long, whatever stage it is at.
    std::chrono::milliseconds deadline{0};
    // When positive, replaces the client's own wait for the status line and
    // headers (an answer that carries the only copy of something waits longer).
    std::chrono::milliseconds headerLimit{0};
    // A body read whole that grows past this many bytes fails the exchange
    // (0: no limit). A streamed body is the reader's own business.
    qint64 bodyLimit = ReplyBodyLimit::DefaultBytes;

    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};
