// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;
struct MeResponse;

// The sign-in methods in one line: "Linked: " and the linked ones
// (passphrase, email, Google, in that order) joined by the language's list
// separator, or "No sign-in methods linked".
QString summariseMethods(const MeResponse &me, const AppLocalizations &strings);
// A passphrase, a password or any OAuth provider.
bool hasSignInMethod(const MeResponse &me);
// The profile header's name line: the e-mail, else "Account " and the
// account number, else "—".
QString profileNameLine(const MeResponse &me, const AppLocalizations &strings);

// The texts above for QML, taking AccountProvider.me (undefined without a
// profile) and `L10n.languageCode`, so that a binding follows the language.
class AccountProfileText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AccountProfileText(QObject *parent = nullptr);

    Q_INVOKABLE QString summary(const QVariant &me, const QString &languageCode) const;
    Q_INVOKABLE bool hasMethod(const QVariant &me) const;
    Q_INVOKABLE QString nameLine(const QVariant &me, const QString &languageCode) const;
};
