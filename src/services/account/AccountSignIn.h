// SPDX-License-Identifier: MIT
#pragma once

#include "AccountProviderSettings.h"
#include "AccountService.h"
#include "Generation.h"
#include "PassphraseSignupResult.h"
#include "Session.h"
#include "services/device/DeviceIdentity.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AccountServer;
class AccountSession;
class DeviceIdService;

// The sign-in operations and the forms' state: busy while one runs, the
// code of the last failure. A session the server grants becomes the current
// one and is stored; the holder's settling steps (configuration, catalogue,
// profile) then run before busy ends. changed() follows busy and the error.
class AccountSignIn : public QObject {
    Q_OBJECT
public:
    // The holder's steps once a new session is current.
    using Settle = std::function<QCoro::Task<void>()>;

    AccountSignIn(const AccountServer &server, AccountSession &session, DeviceIdService &deviceIds,
                  const AccountProviderSettings &settings, Settle settle, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    void clearError();
    // Gives up the running sign-in: busy ends at once, its answer is
    // dropped (a session it brings is signed out on the server) and no
    // error is shown. Once the session is taken, only the wait ends.
    void cancel();
    // Sign-out: busy ends without a notification of its own (the sign-out
    // announces itself).
    void endBusy() { m_busy = false; }

    // False (none) on failure, with the code in error().
    QCoro::Task<bool> login(const QString &email, const QString &language, const QString &password);
    QCoro::Task<bool> registerAccount(const QString &email, const QString &language, const QString &password);
    QCoro::Task<std::optional<PassphraseSignupResult>> passphraseSignup(const QString &language);
    QCoro::Task<bool> passphraseLogin(const QString &accountNumber, const QString &language, const QString &passphrase);
    QCoro::Task<bool> oauthGoogle(const QString &idToken, const QString &language);
    // A session obtained elsewhere (QR sign-in) becomes the current one.
    QCoro::Task<bool> adopt(Session session);

    // The code a failed sign-in shows ("server_error", "network_error",
    // "unexpected_error"); logs the failure under the operation's name.
    static QString classifyTransportError(std::exception_ptr error, const QString &operation);

signals:
    void changed();

private:
    template<typename R>
    QCoro::Task<std::optional<R>> signIn(QString operation,
                                         std::function<QCoro::Task<R>(AccountService &, DeviceIdentity)> request,
                                         std::function<Session(const R &)> sessionOf);
    QCoro::Task<bool> signInForSession(QString operation,
                                       std::function<QCoro::Task<Session>(AccountService &, DeviceIdentity)> request);

    const AccountServer &m_server;
    AccountSession &m_session;
    DeviceIdService &m_deviceIds;
    const AccountProviderSettings &m_settings;
    Settle m_settle;

    bool m_busy = false;
    std::optional<QString> m_error;
    // Moves on when a sign-in starts or is cancelled, so the late answer of
    // an earlier one is dropped.
    Generation m_attempt;
};
