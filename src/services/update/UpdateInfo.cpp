// SPDX-License-Identifier: MIT
#include "UpdateInfo.h"

#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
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

// QJsonDocument reads only objects and arrays at the top level; a lone
// scalar ("null", 42, "text") is still JSON and must not read as garbage.
bool isJsonScalar(const QByteArray &body)
{
    // Brackets turn a scalar into an array the parser accepts. The body 42 becomes [42] with one
    // element and passes; an empty body becomes [] and "1,2" two elements, so both are refused.
    QJsonParseError error{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

} // namespace

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json)
{
    UpdateInfo info;
    info.version = optionalText(json, QStringLiteral("version"));
    info.url = optionalText(json, QStringLiteral("url"));
    // The results are dropped on purpose: these two calls are made only for the exception they
    // throw when the value has the wrong type.
    optionalText(json, QStringLiteral("platform"));
    optionalText(json, QStringLiteral("display_name"));
    return info;
}

std::optional<UpdateInfo> UpdateInfo::fromAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser has already refused the body, so a lone scalar is sorted out here as valid
        // JSON without update information. Only what fails this second reading is reported as a
        // format error.
        if (isJsonScalar(body))
            return std::nullopt;
        throw ResponseFormatException(QStringLiteral("update answer is not JSON: ") + error.errorString());
    }
    // Arrays parse without error and end here, with the same result as a scalar.
    if (!document.isObject())
        return std::nullopt;
    UpdateInfo info = fromJson(document.object());
    // Checked after fromJson(), so an object without a version still throws if another of its
    // fields has the wrong type.
    if (info.version.isEmpty())
        return std::nullopt;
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
