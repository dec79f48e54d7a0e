// SPDX-License-Identifier: MIT
#include "LockStoreException.h"

namespace {

// Builds the exception's message from the operation, the key and the status name, adding the
// store's own error text in parentheses only when there is one; the constructor keeps the status
// beside it for callers to test.
QString describe(const QString &operation, const QString &key, const SecureStoreResult &result)
{
    QString text = QStringLiteral("secure store %1 of %2 failed: %3")
                       .arg(operation, key, SecureStoreResult::statusName(result.status));
    if (!result.error.isEmpty())
        text += QStringLiteral(" (") + result.error + QLatin1Char(')');
    return text;
}

} // namespace

LockStoreException::LockStoreException(const QString &operation, const QString &key, const SecureStoreResult &result)
    : std::runtime_error(describe(operation, key, result).toStdString()), m_status(result.status)
{
}
