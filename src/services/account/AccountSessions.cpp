// SPDX-License-Identifier: MIT
#include "AccountSessions.h"

#include "AccountProvider.h"
#include "AccountService.h"
#include "ErrorLogText.h"

#include <QDebug>

#include <exception>

// Lists and ends the account's sessions through the account holder. Both coroutines return their
// neutral result at once without a service or a sign-in. Otherwise they hand withAccess a callback
// that makes the service call with the access token it is given, and log a std::exception instead
// of passing it on.
QCoro::Task<QList<DeviceSession>> AccountSessions::list() const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return {};
    try {
        AccountProvider::Authorized<QList<DeviceSession>> call = [](AccountService &service, QString accessToken) {
            return service.listSessions(accessToken);
        };
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] session list failed:" << ErrorLogText::of(error);
    }
    co_return {};
}

// True only when the awaited call came back without throwing; a false does not tell "not signed
// in" from a failed request.
QCoro::Task<bool> AccountSessions::revoke(QString id) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return false;
    // Named, not a temporary in the awaited call: GCC 12 destroys such a
    // temporary twice when the await throws.
    AccountProvider::Authorized<void> call = [id](AccountService &service, QString accessToken) {
        return service.revokeSession(accessToken, id);
    };
    try {
        co_await m_account.withAccess(std::move(call));
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] ending a session failed:" << ErrorLogText::of(error);
    }
    co_return false;
}
