// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AccountProvider;
class HostPlatform;

// Opens the service's billing pages in the system browser: with a session
// through a one-time web hand-off link for the page's path, otherwise (or
// when the hand-off fails) the web origin of the built-in server address.
// Only http and https URLs are opened. When the browser cannot be opened
// the fallback link goes to the clipboard and `failed(link)` follows, for
// the screen to say so.
class BillingOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static inline const QString SubscriptionPath = QStringLiteral("/app/subscription");
    static inline const QString BillingPath = QStringLiteral("/app/billing");

    explicit BillingOpener(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // Ignored while an opening runs.
    Q_INVOKABLE void open(const QString &path);

    // The built-in API base URL without its trailing "/api".
    static QString fallbackLink(const QString &defaultBaseUrl);
    static bool isWebUrl(const QUrl &url);
    // The URL to open for path: the hand-off link when one is obtained and
    // is an http(s) URL, otherwise the fallback link.
    static QCoro::Task<QUrl> pageUrl(AccountProvider &account, QString path);

signals:
    void busyChanged();
    void opened(const QUrl &url);
    void failed(const QString &link);

private:
    QCoro::Task<void> run(QString path);

    bool m_busy = false;
};
