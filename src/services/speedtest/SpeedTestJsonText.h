// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLatin1StringView>

// Compact JSON text for records that keep their keys in a fixed order
// (QJsonObject sorts them). Values are written by QJsonDocument, so number
// format and string escaping are its own.
namespace SpeedTestJsonText {

inline QByteArray value(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// One "key":value member; keys are plain ASCII names.
inline QByteArray member(QLatin1StringView key, const QByteArray &valueText)
{
    return '"' + QByteArray(key.data(), key.size()) + "\":" + valueText;
}

inline QByteArray object(const QList<QByteArray> &members)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            text += ',';
        text += members[i];
    }
    return text + '}';
}

} // namespace SpeedTestJsonText
