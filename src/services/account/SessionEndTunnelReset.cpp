// SPDX-License-Identifier: MIT
#include "SessionEndTunnelReset.h"

#include "AccountProvider.h"
#include "ErrorLogText.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"

#include <QPointer>

// Watches the account for the step from signed in to signed out and then clears the tunnel.
// onAccountChanged() compares the current state with the remembered one and starts stopAndForget()
// detached, which stops a running tunnel first and resets its account state afterwards.
SessionEndTunnelReset::SessionEndTunnelReset(AccountProvider &account, TunnelProvider &tunnel, QObject *parent)
    : QObject(parent), m_account(account), m_tunnel(tunnel), m_signedIn(account.signedIn())
{
    connect(&m_account, &AccountProvider::changed, this, &SessionEndTunnelReset::onAccountChanged);
}

void SessionEndTunnelReset::onAccountChanged()
{
    const bool signedIn = m_account.signedIn();
    const bool ended = m_signedIn && !signedIn;
    // Stored before the work starts, so further changes while signed out do not start it again.
    m_signedIn = signedIn;
    if (ended)
        startDetached(stopAndForget());
}

QCoro::Task<void> SessionEndTunnelReset::stopAndForget()
{
    // This object may be destroyed during the await; the members may be used afterwards only if
    // this pointer is still set.
    QPointer<SessionEndTunnelReset> self(this);
    const TunnelState state = m_tunnel.state();
    if (state != TunnelState::Disconnected && state != TunnelState::Error) {
        consoleLog(QStringLiteral("[account] session ended: stopping the tunnel\n"));
        try {
            co_await m_tunnel.disconnectTunnel();
        } catch (const std::exception &error) {
            // A failed stop is only logged, so the configurations are still forgotten below.
            consoleLog(QStringLiteral("[account] stopping the tunnel after the session ended failed: %1\n")
                           .arg(ErrorLogText::of(error)));
        }
        if (!self)
            co_return;
    }
    // A sign-in that came while the tunnel stopped owns the configurations now.
    if (m_account.signedIn())
        co_return;
    try {
        m_tunnel.resetAccountState();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] forgetting the account's tunnel configurations failed: %1\n")
                       .arg(ErrorLogText::of(error)));
    }
}
