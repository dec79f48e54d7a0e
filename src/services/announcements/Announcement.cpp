// SPDX-License-Identifier: MIT
#include "Announcement.h"

#include "services/account/JsonFields.h"
#include "services/account/ResponseTypeException.h"

#include <QJsonArray>

// Turns the JSON answers of the announcement endpoint into Announcement values and those values
// into maps for the UI. listFromJson checks the outer list and passes each element to fromJson, so
// one bad element throws out of both and no partial list is returned. toVariantMap goes the other
// way and uses the same key names as the JSON.
Announcement Announcement::fromJson(const QJsonObject &json)
{
    Announcement announcement;
    announcement.id = JsonFields::requiredString(json, QStringLiteral("id"));
    announcement.style = JsonFields::optionalString(json, QStringLiteral("style"), QStringLiteral("info"));
    announcement.title = JsonFields::optionalString(json, QStringLiteral("title"));
    announcement.body = JsonFields::optionalString(json, QStringLiteral("body"));
    announcement.ctaUrl = JsonFields::optionalString(json, QStringLiteral("cta_url"));
    announcement.ctaLabel = JsonFields::optionalString(json, QStringLiteral("cta_label"));
    announcement.dismissible = JsonFields::optionalBool(json, QStringLiteral("dismissible"), true);
    // Called only for its type check; the result is dropped.
    JsonFields::optionalString(json, QStringLiteral("locale"));
    return announcement;
}

QList<Announcement> Announcement::listFromJson(const QJsonObject &body)
{
    const QJsonValue list = body.value(QStringLiteral("announcements"));
    // A missing list means no announcements, whereas a list of another type, such as a text, is an
    // error below.
    if (list.isUndefined() || list.isNull())
        return {};
    if (!list.isArray())
        throw ResponseTypeException(QStringLiteral("\"announcements\" must be a list"));
    QList<Announcement> announcements;
    const QJsonArray elementArray = list.toArray();
    for (const QJsonValue &element : elementArray) {
        if (!element.isObject())
            throw ResponseTypeException(QStringLiteral("an announcement must be an object"));
        announcements.append(fromJson(element.toObject()));
    }
    return announcements;
}

QVariantMap Announcement::toVariantMap() const
{
    // QML reads these keys by name, so a renamed key also has to change there.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("style"), style},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("cta_url"), ctaUrl},
            {QStringLiteral("cta_label"), ctaLabel},
            {QStringLiteral("dismissible"), dismissible}};
}
