// SPDX-License-Identifier: MIT
#include "PromoRedeemer.h"

#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/account/ApiException.h"
#include "services/account/ErrorLogText.h"
#include "util/ConsoleLog.h"

#include <QPointer>
#include <QQmlEngine>

// Sends one promo code at a time to the account service and keeps the outcome in properties.
// submit resets the outcome, marks the object busy and starts run, which awaits the answer, stores
// it and then emits changed followed by rejected or redeemed. While busy, both submit and clear
// leave the state alone.
PromoRedeemer::PromoRedeemer(QObject *parent) : QObject(parent) { }

bool PromoRedeemer::submit(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || m_busy)
        return false;
    // Set before run starts, because run can finish inside this call: without an application it
    // fails with no wait, and its reset of the flag must come last.
    m_busy = true;
    m_failed = false;
    m_errorCode.clear();
    m_succeeded = false;
    m_benefitDays = 0;
    emit changed();
    QCoro::connect(run(trimmed), this, [] {});
    return true;
}

void PromoRedeemer::clear()
{
    if (m_busy)
        return;
    m_failed = false;
    m_errorCode.clear();
    m_succeeded = false;
    m_benefitDays = 0;
    emit changed();
}

QCoro::Task<void> PromoRedeemer::run(QString code)
{
    const QPointer<PromoRedeemer> self(this);
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    std::optional<PromoRedemption> redemption;
    QString errorCode;
    try {
        if (!root)
            throw ApiException(QStringLiteral("not_authenticated"), 401);
        redemption = co_await root->account().redeemPromo(code);
    } catch (const ApiException &error) {
        // Only an ApiException supplies a code; other exceptions are logged and leave it empty.
        errorCode = error.message();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] promo code failed: ") + ErrorLogText::of(error) + QLatin1Char('\n'));
    }
    // The object may have been destroyed during the wait, so this test comes before any member is
    // touched.
    if (!self)
        co_return;
    m_busy = false;
    if (!redemption) {
        m_failed = true;
        m_errorCode = errorCode;
        emit changed();
        emit rejected();
        co_return;
    }
    m_succeeded = true;
    m_benefitDays = redemption->benefitDays;
    emit changed();
    if (m_refreshAccount && root) {
        AccountProvider &account = root->account();
        QCoro::connect(account.pullMe(), &account, [] {});
        QCoro::connect(account.refreshConfig(), &account, [] {});
    }
    emit redeemed(m_benefitDays);
}
