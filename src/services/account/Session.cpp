// SPDX-License-Identifier: MIT
#include "Session.h"

#include "JsonFields.h"

#include <cmath>

Session Session::fromJson(const QJsonObject &json, const QDateTime &now)
{
    Session session;
    session.accessToken = JsonFields::requiredString(json, QStringLiteral("access_token"));
    session.refreshToken = JsonFields::requiredString(json, QStringLiteral("refresh_token"));
    const QJsonValue expiresIn = json.value(QLatin1String("expires_in"));
    const qint64 seconds = expiresIn.isDouble() ? static_cast<qint64>(std::trunc(expiresIn.toDouble()))
                                                : DefaultLifetimeSeconds;
    session.expiresAt = now.addSecs(seconds);
    return session;
}

QString Session::expiryText(const QDateTime &expiresAt)
{
    return expiresAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QDateTime Session::parseExpiry(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    return parsed.toLocalTime();
}
