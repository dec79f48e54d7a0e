// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/TextException.h"

// A support request that the server answered with a failing status (other
// than 401). Text: "http_<status>".
class SupportHttpError : public TextException {
public:
    explicit SupportHttpError(int statusCode)
        : TextException(QStringLiteral("http_%1").arg(statusCode)), m_statusCode(statusCode)
    {
    }

    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};
