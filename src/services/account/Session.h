// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A signed-in session: the bearer token, the token that renews it, and the
// local time at which the bearer token stops being valid.
struct Session {
    // Lifetime assumed when the server names none.
    static constexpr int DefaultLifetimeSeconds = 900;

    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;

    // From the response of every endpoint that creates or renews a session:
    // "access_token" and "refresh_token" (required strings); "expires_in"
    // (seconds from `now`, truncated; 900 when absent, not a number, or so
    // far from `now` that the expiry could not be stored).
    static Session fromJson(const QJsonObject &json, const QDateTime &now);
    // Whether expiryText() can write the moment so that parseExpiry() reads
    // it back: a valid time in the years 1 to 9999.
    static bool isStorableExpiry(const QDateTime &expiresAt);

    // ISO-8601 local date-time without zone designator, with milliseconds.
    static QString expiryText(const QDateTime &expiresAt);
    // Parses expiryText() (and any ISO-8601 form); invalid when it cannot.
    static QDateTime parseExpiry(const QString &text);

    bool operator==(const Session &other) const = default;
};
