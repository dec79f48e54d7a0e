// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

// The latest release the update endpoint offers for this platform.
struct UpdateInfo {
    QString version; // "0.1.15"; empty means no update information
    QString url;     // the download page or file; may be empty

    // "version" and "url" are texts, absent or null as ""; "platform" and
    // "display_name" are accepted (texts or null) and not kept. Any other JSON
    // type under one of the four keys throws ResponseTypeException.
    static UpdateInfo fromJson(const QJsonObject &json);
    // The body of the update endpoint's answer: none for JSON that is not an
    // object or names no version. Throws ResponseFormatException for a body
    // that is not JSON, ResponseTypeException as fromJson does.
    static std::optional<UpdateInfo> fromAnswer(const QByteArray &body);
    QJsonObject toJson() const;
    // {"version", "url"} for QML.
    QVariantMap toVariantMap() const;

    bool operator==(const UpdateInfo &) const = default;
};
