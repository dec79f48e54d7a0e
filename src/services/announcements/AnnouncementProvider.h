// SPDX-License-Identifier: MIT
#pragma once

#include "Announcement.h"
#include "AnnouncementTiming.h"
#include "services/system/ForegroundPoller.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AccountProvider;
class AnnouncementService;
class AppLifecycle;

// The signed-in user's announcements in the UI language: fetched at once on
// sign-in, every minute and on each return to the foreground while signed
// in, emptied on sign-out. The banner shows `top`; dismissing hides an
// announcement at once and tells the server afterwards.
class AnnouncementProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    // Announcement::toVariantMap() of the first item, or null.
    Q_PROPERTY(QVariant top READ topValue NOTIFY changed)
    Q_PROPERTY(QVariantList items READ itemsValue NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)

public:
    using Timing = AnnouncementTiming;
    // Opens a URL in the system browser; false when it could not.
    using UrlOpener = std::function<bool(const QUrl &)>;

    // opener: QDesktopServices::openUrl when empty.
    explicit AnnouncementProvider(AppLifecycle &lifecycle, Timing timing = {}, UrlOpener opener = {},
                                  QObject *parent = nullptr);
    ~AnnouncementProvider() override;

    std::optional<Announcement> top() const;
    QList<Announcement> items() const { return m_items; }
    QString languageCode() const { return m_languageCode; }
    bool signedIn() const { return m_signedIn; }
    bool polling() const { return m_poller.active(); }

    QVariant topValue() const;
    QVariantList itemsValue() const;

    // Called by the root whenever the account holder notifies: a new service
    // each time; sign-in starts polling with an immediate fetch (awaited
    // here), sign-out stops it and empties the list.
    QCoro::Task<void> attachAccount(AccountProvider &account);

    // An empty or unchanged code is ignored; a new one is kept and fetched.
    Q_INVOKABLE void setLanguage(const QString &code);

    // Fetches in the current language and replaces the list (notifying even
    // when nothing changed); failures keep the old list.
    QCoro::Task<void> refresh();
    Q_INVOKABLE void refreshFromUi();

    // Hides every item with that id at once, then tells the server; a
    // failure there is ignored.
    QCoro::Task<void> dismiss(QString id);
    Q_INVOKABLE void dismissFromUi(const QString &id);

    // The call-to-action target, only when it is an absolute http or https
    // URL with a host; empty otherwise.
    static QUrl callToActionUrl(const QString &ctaUrl);
    // Opens the call-to-action in the browser; false for any other URL or
    // when the browser could not be asked.
    Q_INVOKABLE bool openCallToAction(const QString &ctaUrl);

    // Stops polling.
    void dispose();

signals:
    void changed();

private:
    void startPolling();
    void stopPolling();

    Timing m_timing;
    UrlOpener m_opener;

    QPointer<AccountProvider> m_account;
    std::shared_ptr<AnnouncementService> m_service;
    bool m_signedIn = false;
    ForegroundPoller m_poller;
    QString m_languageCode = QStringLiteral("en");
    QList<Announcement> m_items;
};
