// SPDX-License-Identifier: MIT
#include "SessionsController.h"

#include "SessionPlatform.h"
#include "services/account/AccountProvider.h"
#include "services/account/QrLoginLink.h"

// Keeps one list model for the controller's whole life and fills it from the account. A revoke
// runs as a coroutine that reports its result and then asks for a reload, whether it succeeded or
// not.
SessionsController::SessionsController(QObject *parent)
    : LoadingController(parent), m_sessions(new SessionListModel(this))
{
}

QString SessionsController::loginNonce(const QString &text)
{
    return parseQrLoginNonce(text).value_or(QString());
}

QString SessionsController::platformIcon(const QString &userAgent)
{
    return sessionPlatformIcon(userAgent);
}

QCoro::Task<LoadingController::Apply> SessionsController::fetch(AccountProvider &account)
{
    const QList<DeviceSession> sessions = co_await account.listSessions();
    // The rows change only when this closure runs, so it carries its own copy of the list.
    co_return [this, sessions] { m_sessions->replaceRows(sessions); };
}

void SessionsController::revoke(const QString &id)
{
    QCoro::connect(runRevoke(id), this, [] {});
}

QCoro::Task<void> SessionsController::runRevoke(QString id)
{
    // Controller and account can both be destroyed during the await, hence weak pointers that are
    // tested again afterwards.
    const QPointer<SessionsController> self(this);
    const QPointer<AccountProvider> account = this->account();
    // An if, not a conditional expression around the co_await, which GCC 12
    // compiles wrongly.
    bool ok = false;
    if (account)
        ok = co_await account->revokeSession(id);
    if (!self)
        co_return;
    emit revokeFinished(ok);
    if (ok && account)
        QCoro::connect(account->pullMe(), account.data(), [] {});
    reload();
}
