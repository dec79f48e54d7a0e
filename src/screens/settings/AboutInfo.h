// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the about rows and the licences page show: the application version
// and the third-party code the client is built from.
class AboutInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    // [{ "name": "Qt", "version": "6.4.2", "licence": "LGPL-3.0-only", "use": "…" }, …]
    Q_PROPERTY(QVariantList libraries READ libraries CONSTANT)

public:
    using QObject::QObject;

    // The user agent's text after its last "/": the application version.
    static QString version();
    static QVariantList libraries();
};
