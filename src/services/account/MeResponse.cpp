// SPDX-License-Identifier: MIT
#include "MeResponse.h"

#include "JsonFields.h"

#include <QJsonValue>

namespace {

// Turns the account answer into a record and writes part of it back for the cache, under the same
// keys, so that fromJson() can read both. The helper for the trial's end is lenient about content
// but not about type: text that does not parse gives none, while a number still throws. A
// malformed date therefore does not cost the whole record.
std::optional<QDateTime> isoDateTime(const QJsonObject &json, const QString &key)
{
    const QString text = JsonFields::optionalString(json, key);
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

MeResponse MeResponse::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    MeResponse me;
    // The one field without a fallback: a record lacking it throws before the others are read.
    me.accountId = requiredString(json, QStringLiteral("account_id"));
    me.accountNumber = optionalString(json, QStringLiteral("account_number"));
    me.hasPassphrase = optionalBool(json, QStringLiteral("has_passphrase"));
    me.hasPassword = optionalBool(json, QStringLiteral("has_password"));
    me.oauthProvider = optionalString(json, QStringLiteral("oauth_provider"));
    me.email = optionalString(json, QStringLiteral("email"));
    // Absent or null reads as "free", but an empty string is a present value and stays empty.
    me.plan = optionalString(json, QStringLiteral("plan"), QStringLiteral("free"));
    me.emailVerified = optionalBool(json, QStringLiteral("email_verified"));
    me.deviceCount = static_cast<int>(optionalInteger(json, QStringLiteral("device_count")));
    me.isTrial = optionalBool(json, QStringLiteral("is_trial"));
    me.trialEndsAt = isoDateTime(json, QStringLiteral("trial_ends_at"));
    me.trialDaysLeft = static_cast<int>(optionalInteger(json, QStringLiteral("trial_days_left")));
    return me;
}

// Account number, passphrase and password flags and sign-in provider are left out, so fromJson()
// gives their fallbacks when it reads this object. A missing trial end is written as null, which
// isoDateTime() turns back into none.
QJsonObject MeResponse::toCacheJson() const
{
    return {
        {QStringLiteral("account_id"), accountId},
        {QStringLiteral("email"), email},
        {QStringLiteral("plan"), plan},
        {QStringLiteral("email_verified"), emailVerified},
        {QStringLiteral("device_count"), deviceCount},
        {QStringLiteral("is_trial"), isTrial},
        {QStringLiteral("trial_ends_at"),
         trialEndsAt ? QJsonValue(trialEndsAt->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("trial_days_left"), trialDaysLeft},
    };
}
