// SPDX-License-Identifier: MIT
#pragma once

#include "TextException.h"

// A failed account API call: either an endpoint's snake_case code
// ("qr_nonce_used") or "HTTP <status>: <body>", with the HTTP status.
// Text form: "ApiException(<statusCode>): <message>".
class ApiException : public TextException {
public:
    ApiException(const QString &message, int statusCode);

    QString message() const { return m_message; }
    int statusCode() const { return m_statusCode; }

private:
    QString m_message;
    int m_statusCode;
};
