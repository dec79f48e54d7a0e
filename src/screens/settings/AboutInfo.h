// SPDX-License-Identifier: MIT
#pragma once

#include "ThirdPartyLibraryModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the about rows and the licences page show: the application version
// and the third-party code the client is built from.
class AboutInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(ThirdPartyLibraryModel *libraries READ libraryModel CONSTANT)

public:
    explicit AboutInfo(QObject *parent = nullptr);

    // The user agent's text after its last "/": the application version.
    static QString version();
    static QList<ThirdPartyLibrary> libraries();
    ThirdPartyLibraryModel *libraryModel() const { return m_libraries; }

private:
    ThirdPartyLibraryModel *m_libraries;
};
