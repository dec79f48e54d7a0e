// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

struct MeResponse;

// The sign-in methods in one line: "Привязано: " and the linked ones
// ("фраза", "email", "Google", in that order) joined by ", ", or "Нет
// привязанных способов входа".
QString summariseMethods(const MeResponse &me);
// A passphrase, a password or any OAuth provider.
bool hasSignInMethod(const MeResponse &me);
// The profile header's name line: the e-mail, else "Аккаунт " and the
// account number, else "—".
QString profileNameLine(const MeResponse &me);

// The texts above for QML, taking AccountProvider.me (undefined without a
// profile).
class AccountProfileText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AccountProfileText(QObject *parent = nullptr);

    Q_INVOKABLE QString summary(const QVariant &me) const;
    Q_INVOKABLE bool hasMethod(const QVariant &me) const;
    Q_INVOKABLE QString nameLine(const QVariant &me) const;
};
