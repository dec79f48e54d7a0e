// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AccountProvider;

// The one shape of the account screens' controllers: `reload()` starts a
// load through the account holder; `loading` until it ends, then `loaded`
// and either the result or `errorText` (the failure's text form). A load
// superseded by a newer one, or ending after the controller has gone, is
// dropped; `runningLoads` still counts it until it ends.
//
// A subclass's fetch() awaits the holder and gives back how to apply the
// result; it must not touch the controller after an await unless a QPointer
// to it says it is still there (the screen may have closed).
class LoadingController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AccountProvider *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int runningLoads READ runningLoads NOTIFY changed)

public:
    explicit LoadingController(QObject *parent = nullptr);

    AccountProvider *account() const { return m_account; }
    void setAccount(AccountProvider *account);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return !m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }
    int runningLoads() const { return m_runningLoads; }

    Q_INVOKABLE void reload();

signals:
    void accountChanged();
    void changed();
    // A load ended and was applied (a pull-to-reload completes on it).
    void reloaded();

protected:
    using Apply = std::function<void()>;
    // Runs on a live controller with an account; failures throw.
    virtual QCoro::Task<Apply> fetch(AccountProvider &account) = 0;
    // Whether this load is still the newest one.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    quint64 generation() const { return m_generation; }

private:
    QCoro::Task<void> run(quint64 generation);

    QPointer<AccountProvider> m_account;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_errorText;
    int m_runningLoads = 0;
    quint64 m_generation = 0;
};
