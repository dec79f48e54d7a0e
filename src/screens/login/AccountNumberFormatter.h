// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Shapes what the user types into the account number field: upper case,
// only the base-32 alphabet (A-Z, 2-7), eight characters at most and a
// hyphen after the fourth. The digits 0, 1, 8 and 9 can never be typed.
// In QML: `AccountNumberFormatter.format(text)`.
class AccountNumberFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int MaxCharacters = 8;
    static constexpr int GroupLength = 4;

    using QObject::QObject;

    static QString apply(const QString &text);
    Q_INVOKABLE QString format(const QString &text) const { return apply(text); }
};
