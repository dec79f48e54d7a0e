// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Input rules shared by sign-up and the sign-in method endpoints.
class Validation {
public:
    static constexpr int MinPasswordLength = 8;
    static constexpr int MaxPasswordLength = 256;

    static QString normalizeEmail(const QString &email);
    static bool isEmail(const QString &email);
    // Empty when the password is acceptable; otherwise the reason, which
    // always names the password (the client keys its message on that word).
    static QString passwordProblem(const QString &password);
    // A path on this site to return to after a web hand-off: "/..." but not
    // "//..." (another host) and without back-slashes or control characters.
    static bool isLocalPath(const QString &path);
};
