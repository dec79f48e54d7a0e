// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// A failure about the credentials or the session ("invalid_credentials",
// "refresh_rejected", "not_logged_in"). The only error that may end a
// session. Text form: "AuthException(<code>, <statusCode>)".
class AuthException : public TextException {
public:
    AuthException(const QString &code, int statusCode);

    QString code() const { return m_code; }
    int statusCode() const { return m_statusCode; }

private:
    QString m_code;
    int m_statusCode;
};
