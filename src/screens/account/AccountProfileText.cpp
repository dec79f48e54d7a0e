// SPDX-License-Identifier: MIT
#include "AccountProfileText.h"

#include "AppLocalizations.h"
#include "l10n/LanguageTable.h"
#include "services/account/MeResponse.h"

#include <QStringList>

// Builds the texts in free functions that take a MeResponse, which the QML singleton below wraps.
// Each wrapper first checks that its QVariant holds a profile, then picks the string table for the
// language code and passes both on. No state is kept, so a text depends only on the arguments.
QString summariseMethods(const MeResponse &me, const AppLocalizations &strings)
{
    QStringList parts;
    if (me.hasPassphrase)
        parts << strings.signInMethodPassphraseShort();
    if (me.hasPassword)
        parts << strings.signInMethodEmailShort();
    if (me.oauthProvider == QLatin1String("google"))
        parts << QStringLiteral("Google");
    if (parts.isEmpty())
        return strings.signInMethodsNone();
    return strings.signInMethodsLinked(parts.join(strings.listSeparator()));
}

bool hasSignInMethod(const MeResponse &me)
{
    // Any non-empty provider counts here, while the summary has a label for Google alone.
    return me.hasPassphrase || me.hasPassword || !me.oauthProvider.isEmpty();
}

QString profileNameLine(const MeResponse &me, const AppLocalizations &strings)
{
    if (!me.email.isEmpty())
        return me.email;
    if (!me.accountNumber.isEmpty())
        return strings.accountNameNumbered(me.accountNumber);
    return QStringLiteral("—");
}

AccountProfileText::AccountProfileText(QObject *parent) : QObject(parent) { }

QString AccountProfileText::summary(const QVariant &me, const QString &languageCode) const
{
    // Without a profile, a default-constructed MeResponse goes through the same path, so the
    // result is still a sentence in the requested language.
    const MeResponse profile = me.canConvert<MeResponse>() ? me.value<MeResponse>() : MeResponse{};
    return summariseMethods(profile, *tableForLanguageTag(languageCode));
}

bool AccountProfileText::hasMethod(const QVariant &me) const
{
    // The type check comes first, so an undefined value gives false without being unpacked.
    return me.canConvert<MeResponse>() && hasSignInMethod(me.value<MeResponse>());
}

QString AccountProfileText::nameLine(const QVariant &me, const QString &languageCode) const
{
    return me.canConvert<MeResponse>() ? profileNameLine(me.value<MeResponse>(), *tableForLanguageTag(languageCode))
                                       : QStringLiteral("—");
}
