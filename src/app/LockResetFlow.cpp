// SPDX-License-Identifier: MIT
#include "LockResetFlow.h"

#include "services/account/AccountProvider.h"
#include "services/lock/LockProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <exception>

// Runs the forgotten-PIN steps as one coroutine, awaiting the disconnect, the sign-out and the PIN
// removal in turn so that none overlaps the next.
QCoro::Task<void> signOutAndResetLock(TunnelProvider &tunnel, AccountProvider &account, LockProvider &lock)
{
    const TunnelState state = tunnel.state();
    if (state == TunnelState::Connected || state == TunnelState::Connecting) {
        try {
            co_await tunnel.disconnectTunnel();
        } catch (const std::exception &error) {
            consoleLog(QStringLiteral("[lock] disconnect before reset failed: ") + QString::fromUtf8(error.what()));
        }
    }
    tunnel.resetAccountState();
    co_await account.logout();
    // Not reached when logout() throws, so the PIN then stays in place.
    co_await lock.reset();
}
