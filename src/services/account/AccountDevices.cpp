// SPDX-License-Identifier: MIT
#include "AccountDevices.h"

#include "AccountProvider.h"
#include "AccountService.h"
#include "ErrorLogText.h"

#include <QDebug>

#include <exception>

// Lists and deletes the account's devices by handing a small call to AccountProvider::withAccess,
// which supplies the access token and may run the call a second time after a 401, so neither call
// holds references to its caller's data.
QCoro::Task<QList<TunnelDevice>> AccountDevices::list() const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return {};
    AccountProvider::Authorized<QList<TunnelDevice>> call = [](AccountService &service, QString accessToken) {
        return service.listDevices(accessToken);
    };
    co_return co_await m_account.withAccess(std::move(call));
}

// Turns an exception from withAccess into false and logs its text, so a caller awaiting the
// removal needs no try block of its own.
QCoro::Task<bool> AccountDevices::remove(QString id) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return false;
    // Named, not a temporary in the awaited call: GCC 12 destroys such a
    // temporary twice when the await throws.
    AccountProvider::Authorized<void> call = [id](AccountService &service, QString accessToken) {
        return service.deleteDevice(accessToken, id);
    };
    try {
        co_await m_account.withAccess(std::move(call));
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] device removal failed:" << ErrorLogText::of(error);
    }
    co_return false;
}
