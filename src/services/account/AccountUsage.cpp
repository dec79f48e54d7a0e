// SPDX-License-Identifier: MIT
#include "AccountUsage.h"

#include "AccountProvider.h"
#include "AccountService.h"
#include "ErrorLogText.h"

#include <QDebug>

#include <exception>

// Fetches the account's usage, as a whole report or as rows per node, for the period asked for.
// Both coroutines check for a service and a sign-in, then let withAccess run a callback that gets
// the service and an access token. A std::exception is logged and answered with the same empty
// result as a missing sign-in.
QCoro::Task<UsageReport> AccountUsage::report(QString period) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return UsageReport::empty(period);
    try {
        // The callback keeps its own copy of period; the coroutine's one is still needed for the
        // fallback report.
        AccountProvider::Authorized<UsageReport> call = [period](AccountService &service, QString accessToken) {
            return service.getUsage(accessToken, period);
        };
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] usage failed:" << ErrorLogText::of(error);
    }
    co_return UsageReport::empty(period);
}

QCoro::Task<QList<UsageByNode>> AccountUsage::byNode(QString period) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return {};
    try {
        AccountProvider::Authorized<QList<UsageByNode>> call = [period](AccountService &service, QString accessToken) {
            return service.getUsageByNode(accessToken, period);
        };
        co_return co_await m_account.withAccess(std::move(call));
    } catch (const std::exception &error) {
        qInfo().noquote() << "[account] usage by server failed:" << ErrorLogText::of(error);
    }
    co_return {};
}
