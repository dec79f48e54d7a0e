// SPDX-License-Identifier: MIT
#include "Validation.h"

#include <QRegularExpression>

// Checks and normalizes account input without keeping state. Normalizing and checking are separate
// steps: isEmail() does not trim or lower-case by itself.
QString Validation::normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool Validation::isEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

QString Validation::passwordProblem(const QString &password)
{
    if (password.size() < MinPasswordLength)
        return QStringLiteral("Password must be at least %1 characters").arg(MinPasswordLength);
    if (password.size() > MaxPasswordLength)
        return QStringLiteral("Password must be at most %1 characters").arg(MaxPasswordLength);
    return {};
}

bool Validation::isLocalPath(const QString &path)
{
    // An empty path already fails the first test, so a caller needs no check of its own.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.size() > 512)
        return false;
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}
