// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>
#include <utility>

// A complete HTTP response: any status, headers and the whole body.
struct HttpResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QUrl url;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray &name) const;
    QString bodyText() const { return QString::fromUtf8(body); }
};
