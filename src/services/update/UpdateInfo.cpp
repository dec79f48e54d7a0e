// SPDX-License-Identifier: MIT
#include "UpdateInfo.h"

#include "services/account/ResponseTypeException.h"

#include <QJsonValue>

namespace {

// A text under `key`, "" when absent or null; any other type is unreadable.
QString optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw ResponseTypeException(QStringLiteral("update field \"%1\" is not a string").arg(key));
    return value.toString();
}

} // namespace

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json)
{
    UpdateInfo info;
    info.version = optionalText(json, QStringLiteral("version"));
    info.url = optionalText(json, QStringLiteral("url"));
    optionalText(json, QStringLiteral("platform"));
    optionalText(json, QStringLiteral("display_name"));
    return info;
}

QJsonObject UpdateInfo::toJson() const
{
    return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
}

QVariantMap UpdateInfo::toVariantMap() const
{
    return QVariantMap{{QStringLiteral("version"), version}, {QStringLiteral("url"), url}};
}
