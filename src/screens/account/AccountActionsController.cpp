// SPDX-License-Identifier: MIT
#include "AccountActionsController.h"

#include "TunnelStopWithin.h"
#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/account/ErrorLogText.h"
#include "services/billing/AccountBilling.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>

namespace {

// Runs the account screen's sync and sign-out as coroutines. sync and signOut each set a busy flag
// and start their coroutine, which does the work through the HalvexApp services, then clears the
// flag and emits the finished signal. The controller can be destroyed while a coroutine is
// suspended, so each one checks a QPointer before touching members again. This helper logs a
// failed reset instead of throwing, so sign-out can go on.
void resetTunnelAccountState(TunnelProvider &tunnel)
{
    try {
        tunnel.resetAccountState();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] forgetting the account's tunnel configurations failed: ")
                   + QString::fromUtf8(error.what()));
    }
}

} // namespace

AccountActionsController::AccountActionsController(QObject *parent) : QObject(parent) { }

void AccountActionsController::setDisconnectLimitMs(int value)
{
    if (m_disconnectLimitMs == value)
        return;
    m_disconnectLimitMs = value;
    emit changed();
}

void AccountActionsController::sync()
{
    if (m_syncBusy)
        return;
    // Set before runSync starts, because the coroutine runs at once up to its first suspension and
    // may even finish there; setting the flag afterwards would leave it stuck.
    m_syncBusy = true;
    emit changed();
    QCoro::connect(runSync(), this, [] {});
}

QCoro::Task<void> AccountActionsController::runSync()
{
    const QPointer<AccountActionsController> self(this);
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    bool ok = root != nullptr;
    if (root) {
        // The holder lives for the whole process; this object may not.
        AccountProvider &account = root->account();
        try {
            co_await account.refreshConfig();
            // The plan and the billing banners come from the profile and the
            // subscription: a sync brings them up to date too, so a change
            // of billing shows without opening the subscription screen.
            co_await account.pullMe();
            co_await account.billing().refresh();
        } catch (const std::exception &error) {
            consoleLog(QStringLiteral("[account] sync failed: ") + ErrorLogText::of(error));
            ok = false;
        }
    }
    if (!self)
        co_return;
    m_syncBusy = false;
    emit changed();
    emit syncFinished(ok);
}

void AccountActionsController::signOut()
{
    if (m_signOutBusy)
        return;
    m_signOutBusy = true;
    emit changed();
    QCoro::connect(runSignOut(), this, [] {});
}

QCoro::Task<void> AccountActionsController::runSignOut()
{
    const QPointer<AccountActionsController> self(this);
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    if (root) {
        // The holders live for the whole process; this object may not.
        TunnelProvider &tunnel = root->tunnel();
        // Both references and the time limit are taken before the first suspension; the steps
        // after it no longer need this object.
        AccountProvider &account = root->account();
        co_await stopTunnelWithin(tunnel, std::chrono::milliseconds(m_disconnectLimitMs));
        resetTunnelAccountState(tunnel);
        co_await account.logout();
        // While the session still held its configuration, the configuration
        // binder answered the reset by putting the managed servers back;
        // with the session gone it has nothing left to put back.
        resetTunnelAccountState(tunnel);
    }
    if (!self)
        co_return;
    m_signOutBusy = false;
    emit changed();
    emit signOutFinished();
}
