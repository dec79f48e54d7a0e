// SPDX-License-Identifier: MIT
#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

class AccountProvider;

// Attaches and detaches the account's sign-in methods, one operation at a
// time (`busy`). Each outcome arrives as one signal: a new passphrase to
// disclose, a success, or the failure's text for the user.
class AuthMethodsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit AuthMethodsController(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // Each is ignored (false) while an operation runs.
    Q_INVOKABLE bool attachPassphrase();
    Q_INVOKABLE bool detachPassphrase();
    Q_INVOKABLE bool attachEmail(const QString &email, const QString &password);
    Q_INVOKABLE bool detachEmail();

signals:
    void busyChanged();
    void passphraseAttached(const QString &passphrase);
    void passphraseDetached();
    void emailAttached();
    void emailDetached();
    void failed(const QString &message);

private:
    using Operation = std::function<QCoro::Task<void>(AccountProvider &)>;
    bool start(Operation operation);
    QCoro::Task<void> run(Operation operation);
    void setBusy(bool value);
    QString failureText(const std::exception_ptr &failure) const;

    bool m_busy = false;
};
