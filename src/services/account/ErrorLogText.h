// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

#include <exception>

// What a log line may say about a failure. A server's whole error body can
// echo what was sent, and a query can carry a one-time code (a QR sign-in
// nonce): a log keeps the status, the error code and the path only.
namespace ErrorLogText {

QString of(const std::exception &error);
QString of(std::exception_ptr error);
// Scheme, host, port and path: no user info, query or fragment.
QString url(const QUrl &url);
// `text` with `address`, in any spelling and with whatever query follows
// it, replaced by url(address).
QString withoutQuery(QString text, const QUrl &address);

} // namespace ErrorLogText
