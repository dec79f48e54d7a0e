// SPDX-License-Identifier: MIT
#include "SupportSubmitResult.h"

#include "services/account/JsonFields.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <exception>

std::optional<qint64> SupportSubmitResult::numberFromAnswer(const QByteArray &body)
{
    try {
        const QJsonObject json = JsonFields::decodeObject(body);
        // The value is dropped; the call matters only if it throws, in which case no number is
        // returned.
        JsonFields::optionalString(json, QStringLiteral("id"));
        const QJsonValue number = json.value(QStringLiteral("number"));
        // A number sent as text, such as "42", gives none, while 42.9 gives 42.
        if (!number.isDouble())
            return std::nullopt;
        return JsonFields::truncatedInteger(number.toDouble());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
