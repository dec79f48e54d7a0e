// SPDX-License-Identifier: MIT
#include "ApiException.h"

ApiException::ApiException(const QString &message, int statusCode)
    : TextException(QStringLiteral("ApiException(%1): %2").arg(statusCode).arg(message)), m_message(message),
      m_statusCode(statusCode)
{
}
