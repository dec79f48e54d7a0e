// SPDX-License-Identifier: MIT
#pragma once

#include "AccountConfigBinderTiming.h"
#include "services/tunnel/TunnelConfig.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class AccountProvider;
class AppLifecycle;
class TunnelProvider;

// Lives while the signed-in main screen is shown. Keeps the account's
// configuration current (a periodic refresh, the event stream, a refresh on
// every return to the foreground) and turns the configuration's tunnel
// credentials and nodes into the tunnel holder's managed configurations,
// handing them over only when something that matters has changed.
//
// Construction registers the listeners and starts the periodic refresh;
// start() is called once the main screen has been shown for the first time.
// Destruction stops the stream and every listener.
class AccountConfigBinder : public QObject {
    Q_OBJECT
public:
    AccountConfigBinder(AccountProvider &account, TunnelProvider &tunnel, AppLifecycle &lifecycle,
                        AccountConfigBinderTiming timing = {}, QObject *parent = nullptr);
    ~AccountConfigBinder() override;

    // After the first frame: the cached configuration is applied at once,
    // then fetched again, then the event stream starts.
    Q_INVOKABLE void start();

    // The managed tunnel configurations of a configuration object, in the
    // order of its nodes. Empty without tunnel credentials. Throws
    // ResponseTypeException when "tunnel", "nodes" or a node has the wrong type.
    static QList<TunnelConfig> toTunnelConfigs(const QJsonObject &config);
    // The binder's own change tag: issued_at|expires_at|sorted node addresses.
    static QString changeTagFor(const QJsonObject &config);

    // The change tag of the configuration handed over last.
    std::optional<QString> lastAppliedTag() const { return m_lastAppliedTag; }

signals:
    // A set of managed configurations went to the tunnel holder.
    void handedOff(const QString &tag);
    // A hand-off changed the active server while the tunnel ran: the
    // tunnel moves to this one.
    void tunnelFollowing(const QString &server);
    // A hand-off left no active configuration while the tunnel ran: the
    // tunnel stops.
    void tunnelDropped();

private:
    void applyIfReady();
    // After a hand-off: a running tunnel follows a change of the active
    // configuration (reconnects to it, or stops when there is none).
    void followActiveConfig(const std::optional<TunnelConfig> &before);
    void onLifecycleState(Qt::ApplicationState state);
    // The fetch asked for while there is no configuration: one at a time,
    // and held back after a failure.
    QCoro::Task<void> fetchMissingConfig();

    AccountProvider &m_account;
    TunnelProvider &m_tunnel;
    AppLifecycle &m_lifecycle;
    AccountConfigBinderTiming m_timing;
    QTimer m_refreshTimer;
    bool m_fetchingMissing = false;
    QTimer m_missingHoldBack;
    std::chrono::milliseconds m_missingRetry;
    bool m_applying = false;
    std::optional<QString> m_lastAppliedTag;
};
