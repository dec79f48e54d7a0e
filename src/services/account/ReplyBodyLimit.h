// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QNetworkReply;

// Keeps a response body within a size: a reply whose announced length or
// received bytes pass the limit is aborted at once and marked, so its
// client can report the size instead of a cancelled transfer.
namespace ReplyBodyLimit {

// JSON answers of the services: far above any real one.
constexpr qint64 DefaultBytes = 8 * 1024 * 1024;

void watch(QNetworkReply *reply, qint64 limit);
bool exceeded(const QNetworkReply &reply);
QString message(qint64 limit);

} // namespace ReplyBodyLimit
