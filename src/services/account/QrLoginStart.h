// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A QR sign-in offer of a signed-out device: the nonce to show and when it
// stops being accepted.
struct QrLoginStart {
    QString nonce;
    QDateTime expiresAt; // UTC

    // "nonce" (string) and "expires_at" (Unix seconds, truncated, within
    // the 64-bit range) required;
    // "ttl_seconds" must be a number when present and is not used.
    static QrLoginStart fromJson(const QJsonObject &json);
};
