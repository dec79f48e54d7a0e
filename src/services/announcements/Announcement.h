// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

// A notice of the service for the signed-in user, in the user's language.
struct Announcement {
    QString id;
    // "info", "success" or "warning"; the banner draws any other as "info".
    QString style = QStringLiteral("info");
    QString title;
    QString body;
    QString ctaUrl;
    QString ctaLabel;
    bool dismissible = true;

    // Throws ResponseTypeException when "id" is not text or another member
    // has the wrong kind ("locale" is accepted and not kept).
    static Announcement fromJson(const QJsonObject &json);
    // The "announcements" list of a response body (absent or null: empty).
    // Any element that does not parse fails the whole list.
    static QList<Announcement> listFromJson(const QJsonObject &body);

    QVariantMap toVariantMap() const;

    bool operator==(const Announcement &) const = default;
};
