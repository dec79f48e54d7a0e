// SPDX-License-Identifier: MIT
#pragma once

#include "WebHandoff.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class AccountProvider;
class AccountService;

// What a signed-in account asks of the server beyond its parts: its sign-in
// methods (each followed by a fresh profile), approving another device's QR
// sign-in, and a hand-off to the web pages. All on the holder's
// authenticated path.
class AccountOperations {
public:
    explicit AccountOperations(AccountProvider &account) : m_account(account) { }

    // False without a service or a session, and on any failure.
    QCoro::Task<bool> approveQrLogin(QString deviceLabel, QString nonce) const;
    // ApiException "not_authenticated" (401) while signed out.
    QCoro::Task<WebHandoff> createWebHandoff(QString returnTo) const;
    // StateException "server_url_missing" without a server.
    QCoro::Task<void> attachEmail(QString email, QString password) const;
    QCoro::Task<QString> attachPassphrase() const;
    QCoro::Task<void> detachEmail() const;
    QCoro::Task<void> detachPassphrase() const;

private:
    QCoro::Task<void> changeMethod(std::function<QCoro::Task<void>(AccountService &, QString)> operation) const;

    AccountProvider &m_account;
};
