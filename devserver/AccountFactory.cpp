// SPDX-License-Identifier: MIT
#include "AccountFactory.h"

#include "AccountNumber.h"
#include "Secrets.h"

#include <QUuid>

// Fills a new account with random identifiers and keys and a first configuration at revision 1,
// and leaves storing it to the caller.
Account AccountFactory::create(const QDateTime &now)
{
    Account account;
    account.id = Secrets::randomId(QStringLiteral("acc_"));
    account.createdAt = now;
    account.trialEndsAt = now.addDays(TrialDays);
    account.referralCode = AccountNumber::generate();
    account.config.revision = 1;
    // Cut to whole seconds, as markChanged() does for later stamps: 12:00:05.250 becomes 12:00:05.
    account.config.issuedAt = now.addMSecs(-now.time().msec());
    account.config.tunnelUserId = newTunnelUserId();
    account.config.psk = newPsk();
    return account;
}

QString AccountFactory::newTunnelUserId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString AccountFactory::newPsk()
{
    // 32 random bytes become 44 characters of Base64, padding included.
    return QString::fromLatin1(Secrets::randomBytes(32).toBase64());
}
