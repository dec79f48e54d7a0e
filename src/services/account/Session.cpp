// SPDX-License-Identifier: MIT
#include "Session.h"

#include "JsonFields.h"

Session Session::fromJson(const QJsonObject &json, const QDateTime &now)
{
    Session session;
    session.accessToken = JsonFields::requiredString(json, QStringLiteral("access_token"));
    session.refreshToken = JsonFields::requiredString(json, QStringLiteral("refresh_token"));
    const QJsonValue expiresIn = json.value(QLatin1String("expires_in"));
    const std::optional<qint64> lifetime =
        expiresIn.isDouble() ? JsonFields::truncatedInteger(expiresIn.toDouble()) : std::nullopt;
    session.expiresAt = lifetime ? now.addSecs(*lifetime) : QDateTime();
    if (!isStorableExpiry(session.expiresAt))
        session.expiresAt = now.addSecs(DefaultLifetimeSeconds);
    return session;
}

bool Session::isStorableExpiry(const QDateTime &expiresAt)
{
    if (!expiresAt.isValid())
        return false;
    const int year = expiresAt.toLocalTime().date().year();
    return year >= 1 && year <= 9999;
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
