// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;

// The texts the sign-in screens show for the account holder's loginError
// codes, from the string table. The two passphrase screens word a few codes
// their own way. In QML: `LoginErrorText.forLoginScreen(code,
// L10n.languageCode)` (passing the language keeps the binding in step with
// it).
class LoginErrorText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString loginScreen(const QString &code, const AppLocalizations &strings);
    static QString passphraseLogin(const QString &code, const AppLocalizations &strings);
    static QString passphraseSignup(const QString &code, const AppLocalizations &strings);

    Q_INVOKABLE QString forLoginScreen(const QString &code, const QString &languageCode) const;
    Q_INVOKABLE QString forPassphraseLogin(const QString &code, const QString &languageCode) const;
    Q_INVOKABLE QString forPassphraseSignup(const QString &code, const QString &languageCode) const;
};
