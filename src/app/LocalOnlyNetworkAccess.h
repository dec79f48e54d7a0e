// SPDX-License-Identifier: MIT
#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The network access of the window's QML engine: resources compiled in,
// local files and data URLs only. Whatever a screen shows, even text that
// slipped through as markup, cannot make the client fetch an address; the
// account server is reached by the services' own clients, never by QML.
class LocalOnlyNetworkAccess : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;

    // True for the schemes the window may load from.
    static bool allowed(const QUrl &url);
};
