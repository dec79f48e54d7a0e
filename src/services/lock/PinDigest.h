// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The PIN's stored form: a salted SHA-256 digest. Nothing here logs, and
// callers must never log a PIN, a salt or a digest either.
class PinDigest {
public:
    // Lower-case hexadecimal SHA-256 of the UTF-8 text salt + ":" + pin.
    static QString digest(const QString &pin, const QString &salt);
    // 16 bytes from the system's secure generator, URL-safe Base64 with
    // padding (24 characters).
    static QString newSalt();
    // 4 to 6 code points, each an ASCII digit. Other scripts' digits,
    // letters and surrogate pairs all fail.
    static bool validFormat(const QString &pin);
    // Equality whose running time does not depend on where the texts differ.
    static bool sameDigest(const QString &a, const QString &b);
};
