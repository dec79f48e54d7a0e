// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;

// The texts the sign-in screens show for the account holder's loginError
// codes. The e-mail screen takes them from the string table; the two
// passphrase screens carry their own Russian texts. In QML:
// `LoginErrorText.forLoginScreen(code, L10n.languageCode)` (passing the
// language keeps the binding in step with it).
class LoginErrorText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString loginScreen(const QString &code, const AppLocalizations &strings);
    static QString passphraseLogin(const QString &code);
    static QString passphraseSignup(const QString &code);

    Q_INVOKABLE QString forLoginScreen(const QString &code, const QString &languageCode) const;
    Q_INVOKABLE QString forPassphraseLogin(const QString &code) const { return passphraseLogin(code); }
    Q_INVOKABLE QString forPassphraseSignup(const QString &code) const { return passphraseSignup(code); }
};
