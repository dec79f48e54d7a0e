// SPDX-License-Identifier: MIT
#include "AccountSessions.h"

#include "AccountService.h"

#include <QDebug>

#include <exception>

QCoro::Task<QList<DeviceSession>> AccountSessions::list() const
{
    if (!m_access.ready())
        co_return {};
    const AccountAccess access = m_access;
    try {
        AccountAccess::CallFor<QList<DeviceSession>> call = [](AccountService &service, QString accessToken) {
            return service.listSessions(accessToken);
        };
        co_return co_await access.call(std::move(call));
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] session list failed:" << error.what();
    }
    co_return {};
}

QCoro::Task<bool> AccountSessions::revoke(QString id) const
{
    if (!m_access.ready())
        co_return false;
    const AccountAccess access = m_access;
    // Named, not a temporary in the awaited call: GCC 12 destroys such a
    // temporary twice when the await throws.
    AccountAccess::Call call = [id](AccountService &service, QString accessToken) {
        return service.revokeSession(accessToken, id);
    };
    try {
        co_await access.run(std::move(call));
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] ending a session failed:" << error.what();
    }
    co_return false;
}
