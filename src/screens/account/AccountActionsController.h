// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// The account screen's actions: a sync (the configuration, then the profile
// and the subscription the plan and the banners show), and signing out in
// order (take the tunnel down, waiting at most `disconnectLimitMs`; forget
// the account's tunnel configurations; end the session; forget them once
// more, as the configuration binder restores managed servers while a
// session remains). Failures of the first two steps do not stop the
// sign-out.
class AccountActionsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool syncBusy READ syncBusy NOTIFY changed)
    Q_PROPERTY(bool signOutBusy READ signOutBusy NOTIFY changed)
    Q_PROPERTY(int disconnectLimitMs READ disconnectLimitMs WRITE setDisconnectLimitMs NOTIFY changed)

public:
    static constexpr int DefaultDisconnectLimitMs = 6000;

    explicit AccountActionsController(QObject *parent = nullptr);

    bool syncBusy() const { return m_syncBusy; }
    bool signOutBusy() const { return m_signOutBusy; }
    int disconnectLimitMs() const { return m_disconnectLimitMs; }
    void setDisconnectLimitMs(int value);

    // Ignored while a sync runs.
    Q_INVOKABLE void sync();
    // Ignored while a sign-out runs. The caller has asked the user.
    Q_INVOKABLE void signOut();

signals:
    void changed();
    void syncFinished(bool ok);
    void signOutFinished();

private:
    QCoro::Task<void> runSync();
    QCoro::Task<void> runSignOut();

    bool m_syncBusy = false;
    bool m_signOutBusy = false;
    int m_disconnectLimitMs = DefaultDisconnectLimitMs;
};
