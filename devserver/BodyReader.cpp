// SPDX-License-Identifier: MIT
#include "BodyReader.h"

#include "HttpJson.h"

BodyReader::BodyReader(QJsonObject body) : m_body(std::move(body)) { }

QString BodyReader::string(const char *key, bool required)
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull()) {
        if (required)
            note(QStringLiteral("missing field: %1").arg(QLatin1String(key)));
        return {};
    }
    // A value of the wrong type is a problem even when the key is optional.
    note(QStringLiteral("field %1 must be a string").arg(QLatin1String(key)));
    return {};
}

// There is no required form: an absent key quietly gives the fallback.
bool BodyReader::boolean(const char *key, bool fallback)
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    if (!value.isUndefined() && !value.isNull())
        note(QStringLiteral("field %1 must be a boolean").arg(QLatin1String(key)));
    return fallback;
}

std::optional<qint64> BodyReader::integer(const char *key, bool required)
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    // toInteger() gives 0 for a number that is no whole qint64, so the comparison fails for it:
    // 3.0 passes as 3, while 3.5 is compared with 0 and noted as a mismatch.
    if (value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger()))
        return value.toInteger();
    if (value.isUndefined() || value.isNull()) {
        if (required)
            note(QStringLiteral("missing field: %1").arg(QLatin1String(key)));
        return std::nullopt;
    }
    note(QStringLiteral("field %1 must be an integer").arg(QLatin1String(key)));
    return std::nullopt;
}

std::optional<QJsonArray> BodyReader::array(const char *key, bool required)
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    if (value.isArray())
        return value.toArray();
    if (value.isUndefined() || value.isNull()) {
        if (required)
            note(QStringLiteral("missing field: %1").arg(QLatin1String(key)));
        return std::nullopt;
    }
    note(QStringLiteral("field %1 must be an array").arg(QLatin1String(key)));
    return std::nullopt;
}

std::optional<QJsonObject> BodyReader::object(const char *key, bool required)
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    if (value.isObject())
        return value.toObject();
    if (value.isUndefined() || value.isNull()) {
        if (required)
            note(QStringLiteral("missing field: %1").arg(QLatin1String(key)));
        return std::nullopt;
    }
    note(QStringLiteral("field %1 must be an object").arg(QLatin1String(key)));
    return std::nullopt;
}

// Tells an absent or null key from one that holds an empty string, which string() alone cannot.
bool BodyReader::has(const char *key) const
{
    const QJsonValue value = m_body.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

bool BodyReader::rejectIfInvalid(httplib::Response &res) const
{
    if (valid())
        return false;
    HttpJson::error(res, 400, QStringLiteral("invalid_input"), m_problem);
    return true;
}

void BodyReader::note(const QString &problem)
{
    // Only the first problem is kept. An empty text means valid, so a problem must never be noted
    // with an empty text.
    if (m_problem.isEmpty())
        m_problem = problem;
}
