// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class AccountProvider;
class TunnelProvider;

// Every end of the account's session does what the user's own sign-out
// does to the tunnel: it stops, and the saved and managed configurations
// (with the account's tunnel credentials) are forgotten. Sessions also end
// without the user: a renewal the server refused, a change of server. Left
// running, the tunnel would outlive the account it belongs to, behind a
// signed-out window that offers no way to stop it.
class SessionEndTunnelReset : public QObject {
    Q_OBJECT
public:
    SessionEndTunnelReset(AccountProvider &account, TunnelProvider &tunnel, QObject *parent = nullptr);

private:
    void onAccountChanged();
    QCoro::Task<void> stopAndForget();

    AccountProvider &m_account;
    TunnelProvider &m_tunnel;
    bool m_signedIn;
};
