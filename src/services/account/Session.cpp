// SPDX-License-Identifier: MIT
#include "Session.h"

#include "JsonFields.h"
#include "ResponseTypeException.h"

#include <algorithm>

namespace {

// Tokens travel in an Authorization header or a JSON body. A control
// character, a space or a character beyond ASCII could end the header or
// add another one, so a token with one is refused before it is ever sent.
QString sendableToken(const QJsonObject &json, const QString &key)
{
    QString token = JsonFields::requiredString(json, key);
    const bool sendable =
        std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
    if (!sendable)
        throw ResponseTypeException(QStringLiteral("\"%1\" must be printable ASCII without spaces").arg(key));
    return token;
}

} // namespace

Session Session::fromJson(const QJsonObject &json, const QDateTime &now)
{
    Session session;
    session.accessToken = sendableToken(json, QStringLiteral("access_token"));
    session.refreshToken = sendableToken(json, QStringLiteral("refresh_token"));
    const QJsonValue expiresIn = json.value(QLatin1String("expires_in"));
    const std::optional<qint64> lifetime = expiresIn.isDouble() ? JsonFields::truncatedInteger(expiresIn.toDouble())
                                                                : std::nullopt;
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
