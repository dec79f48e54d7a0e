// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// countryDisplayName for QML: `CountryNames.displayName(code)`.
class CountryNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Q_INVOKABLE lets QML call this; without it the singleton would offer QML no function of its
    // own.
    Q_INVOKABLE QString displayName(const QString &code) const;
};
