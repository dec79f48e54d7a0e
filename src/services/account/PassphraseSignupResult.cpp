// SPDX-License-Identifier: MIT
#include "PassphraseSignupResult.h"

#include "JsonFields.h"

// Builds the session first, with its expiry counted from `now`, then reads the two credentials, so
// a bad token is reported before a missing passphrase.
PassphraseSignupResult PassphraseSignupResult::fromJson(const QJsonObject &json, const QDateTime &now)
{
    PassphraseSignupResult result;
    result.session = Session::fromJson(json, now);
    result.accountNumber = JsonFields::requiredString(json, QStringLiteral("account_number"));
    result.passphrase = JsonFields::requiredString(json, QStringLiteral("passphrase"));
    return result;
}
