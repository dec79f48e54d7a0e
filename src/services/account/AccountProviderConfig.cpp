// SPDX-License-Identifier: MIT
// AccountProvider: the account's configuration (fetch with entity tag,
// cache, policy overlay) and its event stream with reconnect back-off.
#include "AccountProvider.h"

#include "AuthException.h"
#include "CoalescedRefresh.h"
#include "ConfigEventStream.h"
#include "services/core/HalvexBridge.h"
#include "services/storage/PreferencesStore.h"
#include "util/ConsoleLog.h"
#include "util/QtOneShotTimer.h"
#include "util/StartDetached.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Keeps the account's configuration and its entity tag in memory and in the preferences, and
// fetches it again whenever the event stream delivers an event. A new configuration passes its
// policy part to the bridge, is stored and is announced with changed(). The stream is opened only
// while it is wanted and a session exists; when it fails or ends, it is dropped and a timer opens
// it again after a growing wait. Code that resumes after a co_await checks first that the holder
// still exists.
constexpr int FirstBackoffMs = 1000;
constexpr int LastBackoffMs = 30000;

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// ---- Cache ----------------------------------------------------------------------

void AccountProvider::loadCachedAccountData()
{
    m_configEtag = m_preferences.string(ConfigEtagKey);
    m_config.reset();
    if (const std::optional<QString> cached = m_preferences.string(ConfigCacheKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(cached->toUtf8());
        if (document.isObject())
            m_config = document.object();
        else
            m_configEtag.reset(); // a tag without its configuration must not be sent
    }
    loadLocationSelection();
}

// Clears the stored copy as well as memory, so a later loadCachedAccountData() finds neither
// configuration nor tag.
void AccountProvider::resetConfigCache()
{
    m_config.reset();
    m_configEtag.reset();
    m_preferences.remove(ConfigCacheKey);
    m_preferences.remove(ConfigEtagKey);
}

// Clears memory only; the stored text and tag stay, and loadCachedAccountData() can bring them
// back.
void AccountProvider::forgetConfig()
{
    m_config.reset();
    m_configEtag.reset();
}

// ---- Fetch ------------------------------------------------------------------------

QCoro::Task<void> AccountProvider::refreshConfig()
{
    return fetchConfig();
}

QCoro::Task<void> AccountProvider::fetchConfig()
{
    if (!m_service || !m_session)
        co_return;
    // The holder can be destroyed, or its session replaced, while the request is suspended. The
    // epoch noted here ties the answer to the session that asked for it.
    QPointer<AccountProvider> self(this);
    const quint64 epoch = m_sessionEpoch;
    const LocationSelection location = m_locationSelection;
    const std::optional<QString> etag = m_configEtag;
    Authorized<ClientConfigBlob> getConfig = [location, etag](AccountService &service, QString accessToken) {
        return service.getConfig(accessToken, location, etag);
    };
    bool rejected = false;
    try {
        // An answer that carries no configuration also ends here, leaving memory and the stored
        // copy as they are.
        const ClientConfigBlob blob = co_await withAccess(std::move(getConfig));
        // A late answer for a session that has ended or been replaced is
        // dropped: it must not come back into the cleared cache.
        if (!self || epoch != m_sessionEpoch || !blob.config)
            co_return;
        applyConfig(*blob.config, blob.etag);
        co_return;
    } catch (const AuthException &) {
        // A handler may not contain co_await, so the rejection is only noted here and acted on
        // after the try block.
        rejected = true;
    } catch (...) {
        // Network, server or body trouble: the cached configuration stays.
    }
    if (!rejected || !self || epoch != m_sessionEpoch || !authRejectionIsGenuine())
        co_return;
    co_await clearSessionLocal();
    if (self)
        emit changed();
}

void AccountProvider::applyConfig(const QJsonObject &config, const std::optional<QString> &etag)
{
    m_config = config;
    m_configEtag = etag;

    // A policy_disabled that is missing or not a boolean counts as false, and a policy_overlay
    // that is not an array becomes "[]", so an absent overlay is passed on as an empty one instead
    // of skipping the call.
    const QJsonValue disabled = config.value(QStringLiteral("policy_disabled"));
    const QJsonValue overlay = config.value(QStringLiteral("policy_overlay"));
    const QString overlayText = QString::fromUtf8(
        QJsonDocument(overlay.isArray() ? overlay.toArray() : QJsonArray()).toJson(QJsonDocument::Compact));
    // An overlay that the bridge refuses is only logged; the configuration is still stored and
    // announced below.
    try {
        if (const std::optional<QString> error = m_bridge.setUserPolicyOverlay(disabled.toBool(false), overlayText))
            consoleLog(QStringLiteral("[account] policy overlay not applied: %1\n").arg(*error));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] policy overlay not applied: %1\n").arg(QString::fromUtf8(error.what())));
    }

    // A configuration without a tag drops the stored one: that tag belongs
    // to an older configuration, and sending it could pin that one with a 304.
    if (etag)
        m_preferences.setString(ConfigEtagKey, *etag);
    else
        m_preferences.remove(ConfigEtagKey);
    m_preferences.setString(ConfigCacheKey, jsonText(config));
    emit changed();
}

// ---- Event stream -------------------------------------------------------------------

bool AccountProvider::configStreamOpen() const
{
    // The pointer is set before listen() is called, so true means that a subscription exists, not
    // that the server has answered.
    return !m_streamSubscription.isNull();
}

bool AccountProvider::configStreamReconnectPending() const
{
    return m_reconnectTimer && m_reconnectTimer->isActive();
}

// A pending reconnect does not hold this back: the stream is opened at once, and a timer shot that
// comes later returns early if it finds the subscription.
void AccountProvider::startConfigStream()
{
    m_streamWanted = true;
    if (!m_streamSubscription && !m_streamOpening)
        startDetached(openConfigStream());
}

void AccountProvider::stopConfigStream()
{
    // Cleared first, so that an opening still waiting for its session renewal does not go on to
    // subscribe, and a late callback arms no timer.
    m_streamWanted = false;
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    cancelStreamSubscription();
}

void AccountProvider::cancelStreamSubscription()
{
    // Only a stream that stayed up for a while earns the shortest delay; one
    // that the server accepts and drops at once (events or not) must not
    // bring a reconnect every second.
    if (m_streamOpenedAt.isValid()
        && m_streamOpenedAt.msecsTo(m_clock()) >= qint64(m_settings.streamHealthyAfter.count()))
        m_streamBackoffMs = FirstBackoffMs;
    m_streamOpenedAt = QDateTime();
    if (ConfigEventStream *stream = m_streamSubscription.data()) {
        m_streamSubscription.clear();
        stream->cancel();
        // Possibly inside one of its own callbacks: delete it later.
        stream->deleteLater();
    }
}

QCoro::Task<void> AccountProvider::openConfigStream()
{
    if (!m_streamWanted || m_streamSubscription || m_streamOpening || !m_service || !m_session)
        co_return;
    QPointer<AccountProvider> self(this);
    m_streamOpening = true;

    if (m_session->expiresAt < m_clock().addSecs(m_settings.refreshAhead.count())) {
        bool renewed = true;
        try {
            co_await refreshSession();
        } catch (...) {
            renewed = false;
        }
        if (!self)
            co_return;
        if (!renewed) {
            m_streamOpening = false;
            scheduleConfigStreamReconnect();
            co_return;
        }
    }

    if (m_streamWanted && m_session && m_service) {
        std::unique_ptr<ConfigEventStream> stream = m_service->streamConfigEvents(m_session->accessToken);
        stream->setParent(this);
        if (m_settings.streamSilenceLimit)
            stream->setSilenceLimit(*m_settings.streamSilenceLimit);
        m_streamSubscription = stream.release();
        ConfigEventStream::Listener listener;
        // What changed while no stream was open is fetched at once (a 304
        // when nothing did), not at the next periodic refresh.
        listener.onOpen = [this] {
            m_streamOpenedAt = m_clock();
            m_streamRefreshes->request();
        };
        // The event's name is not examined: every event means "fetch again".
        listener.onEvent = [this](const QString &) { m_streamRefreshes->request(); };
        listener.onError = [this](std::exception_ptr) { scheduleConfigStreamReconnect(); };
        listener.onDone = [this] { scheduleConfigStreamReconnect(); };
        m_streamSubscription->listen(std::move(listener));
    }
    m_streamOpening = false;
}

void AccountProvider::scheduleConfigStreamReconnect()
{
    cancelStreamSubscription();
    if (!m_streamWanted)
        return;
    if (!m_reconnectTimer) {
        m_reconnectTimer = m_settings.reconnectTimerFactory ? m_settings.reconnectTimerFactory()
                                                            : std::make_unique<QtOneShotTimer>();
    }
    m_reconnectTimer->stop();
    const int delayMs = m_streamBackoffMs;
    // Doubled for the next attempt, while this one uses the value from before. Starting at 1000,
    // the waits are 1000, 2000, 4000, 8000, 16000 and then 30000 ms, because 32000 is clamped.
    m_streamBackoffMs = std::clamp(m_streamBackoffMs * 2, FirstBackoffMs, LastBackoffMs);
    m_reconnectTimer->start(std::chrono::milliseconds(delayMs), [this] { startDetached(openConfigStream()); });
}
