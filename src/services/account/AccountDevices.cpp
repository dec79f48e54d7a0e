// SPDX-License-Identifier: MIT
#include "AccountDevices.h"

#include "AccountService.h"

#include <QDebug>

#include <exception>

QCoro::Task<QList<TunnelDevice>> AccountDevices::list() const
{
    if (!m_access.ready())
        co_return {};
    const AccountAccess access = m_access;
    AccountAccess::CallFor<QList<TunnelDevice>> call = [](AccountService &service, QString accessToken) {
        return service.listDevices(accessToken);
    };
    co_return co_await access.call(std::move(call));
}

QCoro::Task<bool> AccountDevices::remove(QString id) const
{
    if (!m_access.ready())
        co_return false;
    const AccountAccess access = m_access;
    // Named, not a temporary in the awaited call: GCC 12 destroys such a
    // temporary twice when the await throws.
    AccountAccess::Call call = [id](AccountService &service, QString accessToken) {
        return service.deleteDevice(accessToken, id);
    };
    try {
        co_await access.run(std::move(call));
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] device removal failed:" << error.what();
    }
    co_return false;
}
