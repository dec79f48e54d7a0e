// SPDX-License-Identifier: MIT
#pragma once

#include "AccountAnswer.h"
#include "AccountClock.h"
#include "AccountProviderSettings.h"
#include "LocationSelection.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountServer;
class AccountSession;
class CoalescedRefresh;
class ConfigEventStream;
class HalvexBridge;
class OneShotTimer;
class PreferencesStore;

// The account's configuration (GET /v1/me/config): fetched with its entity
// tag, cached in the preferences, its policy overlay handed to the core; and
// the event stream that keeps it current, reopened with back-off until
// stopped. changed() follows every configuration taken.
class AccountConfig : public QObject {
    Q_OBJECT
public:
    static inline const QString ConfigCacheKey = QStringLiteral("halvex.account.config_cache");
    static inline const QString ConfigEtagKey = QStringLiteral("halvex.account.config_etag");
    // The fetch the stream asks for on every open and every event.
    using Refetch = std::function<QCoro::Task<void>()>;

    AccountConfig(PreferencesStore &preferences, HalvexBridge &bridge, const AccountServer &server,
                  AccountSession &session, AccountClock clock, const AccountProviderSettings &settings, Refetch refetch,
                  QObject *parent = nullptr);
    ~AccountConfig() override;

    const std::optional<QJsonObject> &config() const { return m_config; }
    const std::optional<QString> &etag() const { return m_etag; }

    // load(): the cached configuration and its tag (a tag without its
    // configuration is dropped: it must not be sent).
    void readCache();
    // Forgets the configuration and its tag, in memory (forget) or also in
    // the preferences (reset). Silent: the holder announces the step.
    void forget();
    void reset();
    // Sign-out, once the session is gone from storage: the cached copies.
    void eraseCache();
    // The user chose another place: the next fetch goes unconditionally
    // (the tag belongs to the former place), and an answer still on its way
    // for the former place is dropped instead of replacing the new one's.
    void changePlace();

    // Fetches for `location`; a 304 leaves everything as it was.
    QCoro::Task<AccountAnswer> fetch(LocationSelection location);

    // Keeps the event stream open (reconnecting with back-off) until stopped.
    void startStream();
    // Stops the stream and forgets any pending reconnect.
    void stopStream();
    bool streamWanted() const { return m_streamWanted; }
    bool streamOpen() const { return !m_stream.isNull(); }
    bool streamReconnectPending() const;

signals:
    void changed();

private:
    void apply(const QJsonObject &config, const std::optional<QString> &etag);
    void applyPolicyOverlay(const QJsonObject &config);
    QCoro::Task<void> openStream();
    void listen(std::unique_ptr<ConfigEventStream> stream);
    void scheduleReconnect();
    void cancelStream();

    PreferencesStore &m_preferences;
    HalvexBridge &m_bridge;
    const AccountServer &m_server;
    AccountSession &m_session;
    AccountClock m_clock;
    const AccountProviderSettings &m_settings;

    std::optional<QJsonObject> m_config;
    std::optional<QString> m_etag;
    quint64 m_placeChanges = 0;

    bool m_streamWanted = false;
    bool m_streamOpening = false;
    QPointer<ConfigEventStream> m_stream;
    std::unique_ptr<OneShotTimer> m_reconnectTimer;
    int m_backoffMs;
    // When the open stream was accepted; invalid while none is open.
    QDateTime m_streamOpenedAt;
    // The fetches the stream asks for, joined: one in flight, one waiting,
    // however fast events come.
    CoalescedRefresh *m_refetches;
};
