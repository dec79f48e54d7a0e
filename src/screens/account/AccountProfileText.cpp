// SPDX-License-Identifier: MIT
#include "AccountProfileText.h"

#include "services/account/MeResponse.h"

#include <QStringList>

// Builds the profile texts, in Russian, from a MeResponse. The free functions do the work; the
// AccountProfileText methods unwrap a QVariant for them and treat one that holds no MeResponse
// like an empty account.
QString summariseMethods(const MeResponse &me)
{
    QStringList parts;
    if (me.hasPassphrase)
        parts << QStringLiteral("фраза");
    if (me.hasPassword)
        parts << QStringLiteral("email");
    if (me.oauthProvider == QLatin1String("google"))
        parts << QStringLiteral("Google");
    if (parts.isEmpty())
        return QStringLiteral("Нет привязанных способов входа");
    // A passphrase and a Google link together give "Привязано: фраза, Google".
    return QStringLiteral("Привязано: ") + parts.join(QStringLiteral(", "));
}

bool hasSignInMethod(const MeResponse &me)
{
    // A provider of any name counts here.
    return me.hasPassphrase || me.hasPassword || !me.oauthProvider.isEmpty();
}

QString profileNameLine(const MeResponse &me)
{
    // The email wins over the account number, and a dash stands in when both are empty.
    if (!me.email.isEmpty())
        return me.email;
    if (!me.accountNumber.isEmpty())
        return QStringLiteral("Аккаунт ") + me.accountNumber;
    return QStringLiteral("—");
}

AccountProfileText::AccountProfileText(QObject *parent) : QObject(parent) {}

QString AccountProfileText::summary(const QVariant &me) const
{
    return me.canConvert<MeResponse>() ? summariseMethods(me.value<MeResponse>()) : summariseMethods(MeResponse{});
}

bool AccountProfileText::hasMethod(const QVariant &me) const
{
    // The conversion is tested first, so a null or foreign variant gives false.
    return me.canConvert<MeResponse>() && hasSignInMethod(me.value<MeResponse>());
}

QString AccountProfileText::nameLine(const QVariant &me) const
{
    return me.canConvert<MeResponse>() ? profileNameLine(me.value<MeResponse>()) : QStringLiteral("—");
}
