// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Random values and digests. Tokens are stored only as their SHA-256 digest,
// so neither the state file nor a memory dump hands out live credentials.
class Secrets {
public:
    static QByteArray randomBytes(int count);
    // URL-safe base64 without padding of `bytes` random bytes.
    static QString randomToken(int bytes = 32);
    // `prefix` followed by 16 random lower-case hexadecimal digits.
    static QString randomId(const QString &prefix);
    static QString sha256Hex(const QString &text);
    static QString sha256Hex(const QByteArray &data);
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
};
