// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The display rules of the policies view and the routing rules screen: the
// icon of a category and the rule count text.
class PolicyPresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The icon name (in the routes icon folder) for a category code; the
    // first matching word wins, so "trading" gets the block sign for "ad".
    Q_INVOKABLE static QString categoryIcon(const QString &code);
    // "1 rule", "2 rules"; in Russian the count takes its plural form.
    Q_INVOKABLE static QString rulesText(int count, bool russian);
};
