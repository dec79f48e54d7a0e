// SPDX-License-Identifier: MIT
#include "AccountOperations.h"

#include "AccountProvider.h"
#include "AccountService.h"
#include "ApiException.h"
#include "StateException.h"

#include <QPointer>

namespace {

const QString ServerUrlMissing = QStringLiteral("server_url_missing");

} // namespace

QCoro::Task<bool> AccountOperations::approveQrLogin(QString deviceLabel, QString nonce) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        co_return false;
    AccountProvider::Authorized<void> call = [deviceLabel, nonce](AccountService &service, QString accessToken) {
        return service.qrApprove(accessToken, deviceLabel, nonce);
    };
    try {
        co_await m_account.withAccess(std::move(call));
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<WebHandoff> AccountOperations::createWebHandoff(QString returnTo) const
{
    if (!m_account.hasService() || !m_account.signedIn())
        throw ApiException(QStringLiteral("not_authenticated"), 401);
    AccountProvider::Authorized<WebHandoff> call = [returnTo](AccountService &service, QString accessToken) {
        return service.createWebHandoff(accessToken, returnTo);
    };
    co_return co_await m_account.withAccess(std::move(call));
}

QCoro::Task<void> AccountOperations::changeMethod(AccountProvider::Authorized<void> operation) const
{
    if (!m_account.hasService())
        throw StateException(ServerUrlMissing);
    QPointer<AccountProvider> account(&m_account);
    co_await m_account.withAccess(std::move(operation));
    if (account)
        co_await account->pullMe();
}

QCoro::Task<void> AccountOperations::attachEmail(QString email, QString password) const
{
    return changeMethod([email, password](AccountService &service, QString accessToken) {
        return service.attachEmail(accessToken, email, password);
    });
}

QCoro::Task<void> AccountOperations::detachEmail() const
{
    return changeMethod([](AccountService &service, QString accessToken) { return service.detachEmail(accessToken); });
}

QCoro::Task<void> AccountOperations::detachPassphrase() const
{
    return changeMethod(
        [](AccountService &service, QString accessToken) { return service.detachPassphrase(accessToken); });
}

QCoro::Task<QString> AccountOperations::attachPassphrase() const
{
    if (!m_account.hasService())
        throw StateException(ServerUrlMissing);
    QPointer<AccountProvider> account(&m_account);
    AccountProvider::Authorized<QString> call = [](AccountService &service, QString accessToken) {
        return service.attachPassphrase(accessToken);
    };
    const QString passphrase = co_await m_account.withAccess(std::move(call));
    if (account)
        co_await account->pullMe();
    co_return passphrase;
}
