// SPDX-License-Identifier: MIT
#include "AccountConfig.h"

#include "AccountServer.h"
#include "AccountSession.h"
#include "AuthException.h"
#include "ClientConfigBlob.h"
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

constexpr int FirstBackoffMs = 1000;
constexpr int LastBackoffMs = 30000;

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

AccountConfig::AccountConfig(PreferencesStore &preferences, HalvexBridge &bridge, const AccountServer &server,
                             AccountSession &session, AccountClock clock, const AccountProviderSettings &settings,
                             Refetch refetch, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_bridge(bridge), m_server(server), m_session(session),
      m_clock(std::move(clock)), m_settings(settings), m_backoffMs(FirstBackoffMs),
      m_refetches(new CoalescedRefresh(std::move(refetch), this))
{
}

AccountConfig::~AccountConfig() = default;

// ---- Cache ------------------------------------------------------------------------

void AccountConfig::readCache()
{
    m_etag = m_preferences.string(ConfigEtagKey);
    m_config.reset();
    if (const std::optional<QString> cached = m_preferences.string(ConfigCacheKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(cached->toUtf8());
        if (document.isObject())
            m_config = document.object();
        else
            m_etag.reset();
    }
}

void AccountConfig::forget()
{
    m_config.reset();
    m_etag.reset();
}

void AccountConfig::reset()
{
    forget();
    eraseCache();
}

void AccountConfig::eraseCache()
{
    m_preferences.remove(ConfigCacheKey);
    m_preferences.remove(ConfigEtagKey);
}

void AccountConfig::changePlace()
{
    ++m_placeChanges;
    m_etag.reset();
    m_preferences.remove(ConfigEtagKey);
}

// ---- Fetch --------------------------------------------------------------------------

QCoro::Task<AccountAnswer> AccountConfig::fetch(LocationSelection location)
{
    if (!m_server.service() || !m_session.current())
        co_return AccountAnswer::Dropped;
    QPointer<AccountConfig> self(this);
    const Generation::Stamp session = m_session.stamp();
    const quint64 place = m_placeChanges;
    const std::optional<QString> etag = m_etag;
    AccountSession::Authorized<ClientConfigBlob> getConfig = [location, etag](AccountService &service,
                                                                              QString accessToken) {
        return service.getConfig(accessToken, location, etag);
    };
    try {
        const ClientConfigBlob blob = co_await m_session.withAccess(std::move(getConfig));
        // A late answer for a session that has ended or been replaced is
        // dropped: it must not come back into the cleared cache.
        if (!self || !session.current())
            co_return AccountAnswer::Dropped;
        // The fetch for the new place is on its way and applies instead.
        if (place != m_placeChanges)
            co_return AccountAnswer::Kept;
        if (!blob.config)
            co_return AccountAnswer::Kept;
        apply(*blob.config, blob.etag);
        co_return AccountAnswer::Applied;
    } catch (const AuthException &) {
        // Judged below, outside the handler.
    } catch (...) {
        // Network, server or body trouble: the cached configuration stays.
        co_return AccountAnswer::Kept;
    }
    co_return self &&session.current() ? AccountAnswer::Rejected : AccountAnswer::Dropped;
}

void AccountConfig::apply(const QJsonObject &config, const std::optional<QString> &etag)
{
    m_config = config;
    m_etag = etag;
    applyPolicyOverlay(config);
    // A configuration without a tag drops the stored one: that tag belongs
    // to an older configuration, and sending it could pin that one with a 304.
    if (etag)
        m_preferences.setString(ConfigEtagKey, *etag);
    else
        m_preferences.remove(ConfigEtagKey);
    m_preferences.setString(ConfigCacheKey, jsonText(config));
    emit changed();
}

void AccountConfig::applyPolicyOverlay(const QJsonObject &config)
{
    const QJsonValue disabled = config.value(QStringLiteral("policy_disabled"));
    const QJsonValue overlay = config.value(QStringLiteral("policy_overlay"));
    const QString overlayText = QString::fromUtf8(
        QJsonDocument(overlay.isArray() ? overlay.toArray() : QJsonArray()).toJson(QJsonDocument::Compact));
    try {
        if (const std::optional<QString> error = m_bridge.setUserPolicyOverlay(disabled.toBool(false), overlayText))
            consoleLog(QStringLiteral("[account] policy overlay not applied: %1\n").arg(*error));
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] policy overlay not applied: %1\n").arg(QString::fromUtf8(error.what())));
    }
}

// ---- Event stream ---------------------------------------------------------------------

bool AccountConfig::streamReconnectPending() const
{
    return m_reconnectTimer && m_reconnectTimer->isActive();
}

void AccountConfig::startStream()
{
    m_streamWanted = true;
    if (!m_stream && !m_streamOpening)
        startDetached(openStream());
}

void AccountConfig::stopStream()
{
    m_streamWanted = false;
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    cancelStream();
}

void AccountConfig::cancelStream()
{
    // Only a stream that stayed up for a while earns the shortest delay; one
    // that the server accepts and drops at once (events or not) must not
    // bring a reconnect every second.
    if (m_streamOpenedAt.isValid()
        && m_streamOpenedAt.msecsTo(m_clock()) >= qint64(m_settings.streamHealthyAfter.count()))
        m_backoffMs = FirstBackoffMs;
    m_streamOpenedAt = QDateTime();
    if (ConfigEventStream *stream = m_stream.data()) {
        m_stream.clear();
        stream->cancel();
        // Possibly inside one of its own callbacks: delete it later.
        stream->deleteLater();
    }
}

QCoro::Task<void> AccountConfig::openStream()
{
    if (!m_streamWanted || m_stream || m_streamOpening || !m_server.service() || !m_session.current())
        co_return;
    QPointer<AccountConfig> self(this);
    m_streamOpening = true;

    if (m_session.expiresSoon()) {
        bool renewed = true;
        try {
            co_await m_session.renew();
        } catch (...) {
            renewed = false;
        }
        if (!self)
            co_return;
        if (!renewed) {
            m_streamOpening = false;
            scheduleReconnect();
            co_return;
        }
    }

    if (m_streamWanted && m_session.current() && m_server.service())
        listen(m_server.service()->streamConfigEvents(m_session.current()->accessToken));
    m_streamOpening = false;
}

void AccountConfig::listen(std::unique_ptr<ConfigEventStream> stream)
{
    stream->setParent(this);
    if (m_settings.streamSilenceLimit)
        stream->setSilenceLimit(*m_settings.streamSilenceLimit);
    m_stream = stream.release();
    ConfigEventStream::Listener listener;
    // What changed while no stream was open is fetched at once (a 304 when
    // nothing did), not at the next periodic refresh.
    listener.onOpen = [this] {
        m_streamOpenedAt = m_clock();
        m_refetches->request();
    };
    // The event's name is not examined: every event means "fetch again".
    listener.onEvent = [this](const QString &) { m_refetches->request(); };
    listener.onError = [this](std::exception_ptr) { scheduleReconnect(); };
    listener.onDone = [this] { scheduleReconnect(); };
    m_stream->listen(std::move(listener));
}

void AccountConfig::scheduleReconnect()
{
    cancelStream();
    if (!m_streamWanted)
        return;
    if (!m_reconnectTimer) {
        m_reconnectTimer = m_settings.reconnectTimerFactory ? m_settings.reconnectTimerFactory()
                                                            : std::make_unique<QtOneShotTimer>();
    }
    m_reconnectTimer->stop();
    const int delayMs = m_backoffMs;
    m_backoffMs = std::clamp(m_backoffMs * 2, FirstBackoffMs, LastBackoffMs);
    m_reconnectTimer->start(std::chrono::milliseconds(delayMs), [this] { startDetached(openStream()); });
}
