// SPDX-License-Identifier: MIT
#pragma once

#include "Session.h"

#include <QJsonObject>
#include <QString>

// An anonymous account just created: its session, its account number and
// the generated passphrase (shown once, never stored by the client).
struct PassphraseSignupResult {
    Session session;
    QString accountNumber;
    QString passphrase;

    // The session fields plus "account_number" and "passphrase" (required).
    static PassphraseSignupResult fromJson(const QJsonObject &json, const QDateTime &now);
};
