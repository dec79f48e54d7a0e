// SPDX-License-Identifier: MIT
#include "UpdateProvider.h"

#include "services/host/UserAgent.h"
#include "services/storage/PreferencesStore.h"
#include "services/update/UpdateService.h"
#include "util/ConsoleLog.h"
#include "util/SharedOperation.h"

#include <QDesktopServices>

#include <exception>

namespace {

const QString LogTag = QStringLiteral("[update] ");

// Platforms without published client builds.
bool platformHasUpdates(const QString &platform)
{
    return !platform.isEmpty() && platform != QLatin1String("web") && platform != QLatin1String("unknown");
}

// An exception_ptr can only be read by throwing it again. The pointer must not be null, since
// std::rethrow_exception requires an exception.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A service may still have a request in flight when it is replaced or its
// last holder lets go from inside that request's completion; deleting it
// from the event loop keeps its network manager alive until then.
std::shared_ptr<UpdateService> makeService(const QString &address, std::chrono::milliseconds headerLimit)
{
    return std::shared_ptr<UpdateService>(new UpdateService(address, headerLimit),
                                          [](UpdateService *service) { service->deleteLater(); });
}

} // namespace

UpdateProvider::UpdateProvider(PreferencesStore &preferences, Clock clock, Timing timing, UrlOpener opener,
                               QObject *parent)
    : QObject(parent), m_preferences(preferences),
      m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)), m_timing(timing),
      m_opener(opener ? std::move(opener) : UrlOpener(&QDesktopServices::openUrl))
{
}

UpdateProvider::~UpdateProvider() = default;

void UpdateProvider::attachAccount(const QString &serverUrl)
{
    const QString address = serverUrl.trimmed();
    if (address.isEmpty())
        return;
    // The same address keeps the current service and starts no check. A different one replaces it,
    // while a request still running holds the old service through the pointer in check().
    if (m_service && m_service->baseUrl() == address)
        return;
    m_service = makeService(address, m_timing.headerLimit);
    startMaybeCheck();
}

void UpdateProvider::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Every return to the foreground asks, but checkDue() lets a request through only when enough
    // time has passed.
    if (state == Qt::ApplicationActive)
        startMaybeCheck();
}

void UpdateProvider::startMaybeCheck()
{
    QCoro::connect(maybeCheck(), this, [] {});
}

// Reads the stored values once, on first use. Both kinds of check call it before anything else,
// because a later load would overwrite a newer m_lastCheck. A stored time of zero or less counts
// as never checked.
void UpdateProvider::loadPrefs()
{
    if (m_prefsLoaded)
        return;
    m_prefsLoaded = true;
    m_snoozedVersion = m_preferences.string(SnoozedVersionKey);
    const std::optional<qint64> lastCheckMs = m_preferences.integer(LastCheckKey);
    if (lastCheckMs && *lastCheckMs > 0)
        m_lastCheck = QDateTime::fromMSecsSinceEpoch(*lastCheckMs);
}

bool UpdateProvider::checkDue() const
{
    if (!m_lastCheck)
        return true;
    // With a spacing of 3600000 ms, exactly 3600000 is due, 3599999 is not, and -1 is.
    const qint64 sinceLastCheck = m_lastCheck->msecsTo(m_clock());
    // A last check "in the future" comes from a clock that was set back; it
    // must not silence the checks until that time arrives.
    return sinceLastCheck >= m_timing.checkSpacing.count() || sinceLastCheck < 0;
}

// The background check leaves m_state alone, so only checkNow() shows progress or an error.
QCoro::Task<void> UpdateProvider::maybeCheck()
{
    loadPrefs();
    if (!checkDue())
        co_return;
    try {
        co_await check();
    } catch (...) {
        // Already logged; no successful check means the next trigger asks.
    }
}

// Asks regardless of checkDue() and reports through m_state. Snoozing plays no part in the result:
// a snoozed version still ends as Available.
QCoro::Task<void> UpdateProvider::checkNow()
{
    loadPrefs();
    m_state = UpdateCheckState::Checking;
    emit changed();

    QPointer<UpdateProvider> self(this);
    bool asked = false;
    bool failed = false;
    try {
        asked = co_await check();
    } catch (...) {
        failed = true;
    }
    // The provider may be gone after the wait, and then there is no state left to set.
    if (!self)
        co_return;
    // Without a server to ask there is nothing to report as up to date.
    if (failed || !asked)
        m_state = UpdateCheckState::Error;
    else
        m_state = m_info ? UpdateCheckState::Available : UpdateCheckState::UpToDate;
    emit changed();
}

void UpdateProvider::checkNowFromUi()
{
    QCoro::connect(checkNow(), this, [] {});
}

// At most one request runs at a time. Later callers wait for the running one and share its
// outcome. The result is false only when nothing could be asked, which checkNow() turns into
// Error.
QCoro::Task<bool> UpdateProvider::check()
{
    if (m_running) {
        QPointer<SharedOperation> running = m_running;
        co_await running->wait();
        co_return true;
    }
    const QString platform = UserAgent::platform();
    if (!m_service || !platformHasUpdates(platform))
        co_return false;

    QPointer<UpdateProvider> self(this);
    // Holds the service for the whole request even if the address changes.
    const std::shared_ptr<UpdateService> service = m_service;
    QPointer<SharedOperation> operation = new SharedOperation(this);
    // Set before the first suspension, so a call that arrives while the request is under way joins
    // it and does not start a second.
    m_running = operation;
    m_checking = true;

    std::optional<UpdateInfo> latest;
    std::exception_ptr failure;
    try {
        latest = co_await service->fetchLatest(platform);
    } catch (...) {
        // Kept and not thrown on at once, so the clean-up below runs for both outcomes and waiting
        // callers are handed the same failure.
        failure = std::current_exception();
    }
    // The operation is a child of the provider and is destroyed with it, so from here only local
    // variables may be used.
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return true;
    }

    if (failure) {
        consoleLog(LogTag + QStringLiteral("check failed: ") + failureText(failure));
    } else {
        // Only a successful request moves the time of the last check. After a failure the next
        // trigger is due again, and an answer without an update counts as success.
        m_lastCheck = m_clock();
        m_preferences.setInt(LastCheckKey, m_lastCheck->toMSecsSinceEpoch());
        takeAnswer(latest);
    }
    // Cleared before finish(), so a waiter that resumes and checks again starts a new request and
    // does not join the finished one. The answer is already stored by then, so waiters see the new
    // m_info.
    m_checking = false;
    m_running = nullptr;
    if (operation) {
        operation->finish(failure);
        // Deleted later from the event loop, because resumed waiters may still be returning
        // through the operation.
        operation->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

void UpdateProvider::takeAnswer(const std::optional<UpdateInfo> &latest)
{
    const QString ownVersion = UserAgent::appVersion();
    std::optional<UpdateInfo> next;
    if (latest && ownVersion != QLatin1String("0.0.0") && UpdateService::isNewer(latest->version, ownVersion))
        next = latest;

    const std::optional<QString> previousVersion = m_info ? std::optional<QString>(m_info->version) : std::nullopt;
    const std::optional<QString> nextVersion = next ? std::optional<QString>(next->version) : std::nullopt;
    m_info = next;
    if (previousVersion != nextVersion)
        emit changed();
}

void UpdateProvider::snooze()
{
    if (!m_info)
        return;
    // A version is remembered and not a time span, so the banner returns as soon as a different
    // version is offered.
    m_snoozedVersion = m_info->version;
    emit changed();
    m_preferences.setString(SnoozedVersionKey, m_info->version);
}

std::optional<UpdateInfo> UpdateProvider::bannerInfo() const
{
    // Without a snoozed version the comparison is false, because an empty optional never equals a
    // text.
    if (m_info && m_snoozedVersion == m_info->version)
        return std::nullopt;
    return m_info;
}

std::optional<QString> UpdateProvider::serviceAddress() const
{
    if (!m_service)
        return std::nullopt;
    return m_service->baseUrl();
}

QVariant UpdateProvider::infoValue() const
{
    // Without an update the QVariant is invalid, which QML sees as undefined.
    return m_info ? QVariant(m_info->toVariantMap()) : QVariant();
}

QVariant UpdateProvider::bannerInfoValue() const
{
    const std::optional<UpdateInfo> banner = bannerInfo();
    return banner ? QVariant(banner->toVariantMap()) : QVariant();
}

QUrl UpdateProvider::downloadPageUrl(const UpdateInfo &info, const QString &webOrigin, const QString &languageCode)
{
    QString target = info.url.trimmed();
    if (target.isEmpty()) {
        target = webOrigin + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(languageCode))
                 + QStringLiteral("/download");
    }
    QUrl url(target, QUrl::StrictMode);
    // Only web pages: never a local file, a script or another application.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool UpdateProvider::openDownloadPage(const QString &webOrigin, const QString &languageCode)
{
    if (!m_info)
        return false;
    const QUrl url = downloadPageUrl(*m_info, webOrigin, languageCode);
    if (url.isEmpty())
        return false;
    // The opener's own result is passed on, so false can mean no update, a refused address or a
    // failed opening.
    return m_opener(url);
}
