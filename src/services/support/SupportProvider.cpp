// SPDX-License-Identifier: MIT
#include "SupportProvider.h"

#include "SupportService.h"
#include "services/account/AccountProvider.h"
#include "services/system/AppLifecycle.h"
#include "util/StartDetached.h"

SupportProvider::SupportProvider(AppLifecycle &lifecycle, QString coreLogPath, Timing timing, QObject *parent)
    : QObject(parent), m_coreLogPath(std::move(coreLogPath)), m_timing(timing), m_poller(lifecycle)
{
    connect(&m_poller, &ForegroundPoller::due, this, &SupportProvider::refreshFromUi);
}

SupportProvider::~SupportProvider() = default;

QCoro::Task<void> SupportProvider::attachAccount(AccountProvider &account)
{
    m_account = &account;
    m_service = SupportService::create(account, m_coreLogPath, m_timing.requestLimit);
    // The old flag is read before it is overwritten, since the pair tells a sign-in from a
    // sign-out. When both agree, only the service is replaced: polling and the count go on as they
    // were.
    const bool hadSession = m_signedIn;
    m_signedIn = account.signedIn();
    if (m_signedIn && !hadSession) {
        startPolling();
        co_await refresh();
    } else if (!m_signedIn && hadSession) {
        stopPolling();
        setUnread(0);
    }
}

void SupportProvider::startPolling()
{
    m_poller.start(m_timing.poll);
}

void SupportProvider::stopPolling()
{
    m_poller.stop();
}

void SupportProvider::dispose()
{
    stopPolling();
}

QCoro::Task<void> SupportProvider::refresh()
{
    // The local reference keeps this service alive across the wait, even if attachAccount replaces
    // m_service meanwhile.
    const std::shared_ptr<SupportService> service = m_service;
    if (!service || !m_account || !m_account->signedIn())
        co_return;
    // The provider may be destroyed during the wait. The guard turns null then, so no member is
    // touched after resuming.
    QPointer<SupportProvider> self(this);
    try {
        const qint64 count = co_await service->getUnreadCount();
        // A count that arrives after sign-out belongs to the old account.
        if (self && m_signedIn)
            setUnread(count);
    } catch (...) {
        // The old count stays; the next tick asks again.
    }
}

void SupportProvider::refreshFromUi()
{
    startDetached(refresh());
}

void SupportProvider::setUnread(qint64 count)
{
    // The timer usually brings back the same count; bindings are notified only when it differs.
    if (count == m_unread)
        return;
    m_unread = count;
    emit changed();
}
