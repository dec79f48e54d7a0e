// SPDX-License-Identifier: MIT
#include "AnnouncementProvider.h"

#include "AnnouncementService.h"
#include "services/account/AccountProvider.h"
#include "services/system/AppLifecycle.h"
#include "util/StartDetached.h"

#include <QDesktopServices>


// Keeps the list of announcements for the UI and refreshes it while an account is signed in.
// attachAccount compares the account's session with the last one seen and starts or stops the
// poller on a change; each tick of the poller then runs refresh. Fetching and dismissing go
// through the current AnnouncementService, and changes to the list are announced with changed.
// Methods that wait for the network take their own hold on the service first, because
// attachAccount may replace it meanwhile.
AnnouncementProvider::AnnouncementProvider(AppLifecycle &lifecycle, Timing timing, UrlOpener opener, QObject *parent)
    : QObject(parent), m_timing(timing), m_opener(opener ? std::move(opener) : UrlOpener(&QDesktopServices::openUrl)),
      m_poller(lifecycle)
{
    connect(&m_poller, &ForegroundPoller::due, this, &AnnouncementProvider::refreshFromUi);
}

AnnouncementProvider::~AnnouncementProvider() = default;

std::optional<Announcement> AnnouncementProvider::top() const
{
    if (m_items.isEmpty())
        return std::nullopt;
    return m_items.first();
}

QVariant AnnouncementProvider::topValue() const
{
    return m_items.isEmpty() ? QVariant() : QVariant(m_items.first().toVariantMap());
}

QVariantList AnnouncementProvider::itemsValue() const
{
    QVariantList list;
    for (const Announcement &item : m_items)
        list.append(item.toVariantMap());
    return list;
}

QCoro::Task<void> AnnouncementProvider::attachAccount(AccountProvider &account)
{
    m_account = &account;
    m_service = AnnouncementService::create(account, m_timing.requestLimit);
    // Only a change of session acts below. A repeated notification with the same state replaces
    // the service but neither fetches again nor restarts the timer.
    const bool hadSession = m_signedIn;
    m_signedIn = account.signedIn();
    if (m_signedIn && !hadSession) {
        startPolling();
        co_await refresh();
    } else if (!m_signedIn && hadSession) {
        stopPolling();
        m_items.clear();
        emit changed();
    }
}

void AnnouncementProvider::startPolling()
{
    m_poller.start(m_timing.poll);
}

void AnnouncementProvider::stopPolling()
{
    m_poller.stop();
}

void AnnouncementProvider::dispose()
{
    stopPolling();
}

// The signal goes out before the new fetch ends, so for a while listeners see the new code beside
// the old items.
void AnnouncementProvider::setLanguage(const QString &code)
{
    if (code.isEmpty() || code == m_languageCode)
        return;
    m_languageCode = code;
    emit changed();
    refreshFromUi();
}

QCoro::Task<void> AnnouncementProvider::refresh()
{
    // The local copy keeps this service alive across the wait, even if attachAccount swaps
    // m_service.
    const std::shared_ptr<AnnouncementService> service = m_service;
    if (!service || !m_account || !m_account->signedIn())
        co_return;
    // The provider may be destroyed during the wait, so self has to be tested before any member is
    // read.
    QPointer<AnnouncementProvider> self(this);
    try {
        QList<Announcement> fetched = co_await service->fetch(m_languageCode);
        // A list that arrives after sign-out belongs to the old account.
        if (!self || !m_signedIn)
            co_return;
        m_items = std::move(fetched);
        emit changed();
    } catch (...) {
        // The old list stays; the next tick or return asks again.
    }
}

void AnnouncementProvider::refreshFromUi()
{
    // A signal or a QML call cannot await a task, so it runs detached; refresh catches its own
    // failures.
    startDetached(refresh());
}

// The id is taken by value because it is still needed after the caller has gone on. The item
// leaves the list before the request starts, and without a service the removal is only local.
QCoro::Task<void> AnnouncementProvider::dismiss(QString id)
{
    m_items.removeIf([&](const Announcement &item) { return item.id == id; });
    emit changed();
    const std::shared_ptr<AnnouncementService> service = m_service;
    if (!service)
        co_return;
    try {
        co_await service->dismiss(id);
    } catch (...) {
        // Not retried: the announcement stays hidden until a fetch brings it back.
    }
}

void AnnouncementProvider::dismissFromUi(const QString &id)
{
    startDetached(dismiss(id));
}

QUrl AnnouncementProvider::callToActionUrl(const QString &ctaUrl)
{
    QUrl url(ctaUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // All three tests are needed: "mailto:" links have no host, and an "ftp" URL with a host fails
    // on its scheme. The scheme is compared in lower case, so "HTTPS" passes.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool AnnouncementProvider::openCallToAction(const QString &ctaUrl)
{
    const QUrl url = callToActionUrl(ctaUrl);
    if (url.isEmpty())
        return false;
    return m_opener(url);
}
