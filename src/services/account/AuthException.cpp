// SPDX-License-Identifier: MIT
#include "AuthException.h"

AuthException::AuthException(const QString &code, int statusCode)
    : TextException(QStringLiteral("AuthException(%1, %2)").arg(code).arg(statusCode)), m_code(code),
      m_statusCode(statusCode)
{
}
