// SPDX-License-Identifier: MIT
#pragma once

#include "SupportTiming.h"
#include "services/system/ForegroundPoller.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AccountProvider;
class AppLifecycle;
class SupportService;

// The number of unread support replies, for the account tab and screen:
// fetched at once on sign-in, every minute and on each return to the
// foreground while signed in; zero after sign-out.
class SupportProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(qint64 unread READ unread NOTIFY changed)

public:
    using Timing = SupportTiming;

    // coreLogPath: handed to the services this holder makes.
    SupportProvider(AppLifecycle &lifecycle, QString coreLogPath, Timing timing = {}, QObject *parent = nullptr);
    ~SupportProvider() override;

    qint64 unread() const { return m_unread; }
    bool signedIn() const { return m_signedIn; }
    bool polling() const { return m_poller.active(); }
    // The service for the attached account, null before the first attachment.
    std::shared_ptr<SupportService> service() const { return m_service; }

    // Called by the root whenever the account holder notifies: a new service
    // each time; sign-in starts polling with an immediate fetch (awaited
    // here), sign-out stops it and sets the count to 0.
    QCoro::Task<void> attachAccount(AccountProvider &account);

    // Fetches the count now; failures keep the old count.
    QCoro::Task<void> refresh();
    Q_INVOKABLE void refreshFromUi();

    // Stops polling.
    void dispose();

signals:
    void changed();

private:
    void startPolling();
    void stopPolling();
    void setUnread(qint64 count);

    QString m_coreLogPath;
    Timing m_timing;

    QPointer<AccountProvider> m_account;
    std::shared_ptr<SupportService> m_service;
    qint64 m_unread = 0;
    bool m_signedIn = false;
    ForegroundPoller m_poller;
};
