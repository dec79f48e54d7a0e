// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/HalvexFFI.h"
#include "services/tunnel/SplitTunnelRules.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelState.h"
#include "services/tunnel/TunnelStats.h"
#include "services/system/SystemEvent.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConnectVerifier;
class ConnectivityProbe;
class HalvexBridge;
class HostPlatform;
class PreferencesStore;
class SharedOperation;
#include "services/tunnel/SplitTunnelProvider.h"
class StatsSubscription;
class SystemEventService;

// Limits and periods of the tunnel holder; tests shorten them.
struct TunnelTiming
{
    std::chrono::milliseconds connectLimit{std::chrono::seconds(20)};
    std::chrono::milliseconds statsPeriod{std::chrono::seconds(1)};
    // While nothing shows the counters the samples are only watched for a
    // tunnel that went down.
    std::chrono::milliseconds unwatchedStatsPeriod{std::chrono::seconds(5)};
    std::chrono::milliseconds connectivityPeriod{std::chrono::seconds(5)};
    std::chrono::milliseconds firstPingDelay{std::chrono::seconds(3)};
    std::chrono::milliseconds pingLimit{std::chrono::seconds(15)};
};

// Owns the tunnel: the connection state machine (connect/disconnect through
// the core, joined overlapping calls, statistics, connectivity watch, wake
// recovery, auto-connect) and the user's tunnel settings with the saved
// configurations. Everything runs on the UI thread; blocking core calls run
// on workers inside the bridge.
class TunnelProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(TunnelState state READ state NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    // Why the core library cannot be used: the loader's reason, or the
    // functions it lacks; both empty while it can.
    Q_PROPERTY(QString coreLoadError READ coreLoadError NOTIFY changed)
    Q_PROPERTY(QStringList coreMissingFunctions READ coreMissingFunctions NOTIFY changed)
    Q_PROPERTY(bool hasStats READ hasStats NOTIFY statsChanged)
    Q_PROPERTY(qint64 bytesUp READ bytesUp NOTIFY statsChanged)
    Q_PROPERTY(qint64 bytesDown READ bytesDown NOTIFY statsChanged)
    Q_PROPERTY(QDateTime connectedSince READ connectedSince NOTIFY changed)
    Q_PROPERTY(bool networkLost READ networkLost NOTIFY changed)
    Q_PROPERTY(bool desktopVpnEnabled READ desktopVpnEnabled WRITE setDesktopVpnEnabled NOTIFY changed)
    Q_PROPERTY(bool killSwitch READ killSwitch NOTIFY changed)
    Q_PROPERTY(QString tlsFingerprintOverride READ tlsFingerprintOverride NOTIFY changed)
    Q_PROPERTY(bool disableIpv6 READ disableIpv6 NOTIFY changed)
    Q_PROPERTY(bool systemKillSwitch READ systemKillSwitch NOTIFY changed)
    Q_PROPERTY(QString dnsUpstream READ dnsUpstream NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
    Q_PROPERTY(QVariantList configs READ configsForQml NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList latencies READ latenciesForQml NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    // message, serverAddr, sni
    using ErrorReporter =
        std::function<void(const QString &, const std::optional<QString> &, const std::optional<QString> &)>;

    using Timing = TunnelTiming;

    TunnelProvider(HalvexBridge &bridge, PreferencesStore &prefs, HostPlatform &host,
                   std::unique_ptr<ConnectivityProbe> probe, Clock clock = &QDateTime::currentDateTime,
                   Timing timing = {}, QObject *parent = nullptr);
    ~TunnelProvider() override;

    // ---- wiring (by the application root) ----
    void setSplitTunnelProvider(SplitTunnelProvider *split) { m_split = split; }
    void setConnectVerifier(ConnectVerifier *verifier) { m_verifier = verifier; }
    void bindSystemEvents(SystemEventService &events);
    void setErrorReporter(ErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    void dispose();

    // ---- connection ----
    // `connect` and `disconnect` would hide QObject's own, hence the names.
    QCoro::Task<void> connectTunnel(std::optional<SplitTunnelRules> splitRules = std::nullopt);
    QCoro::Task<void> disconnectTunnel();
    QCoro::Task<void> toggle();
    QCoro::Task<void> tryAutoConnect();
    Q_INVOKABLE void toggleFromUi();
    Q_INVOKABLE void connectFromUi();
    Q_INVOKABLE void disconnectFromUi();

    TunnelState state() const { return m_state; }
    std::optional<QString> lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString coreLoadError() const { return m_coreProblem ? m_coreProblem->libraryError : QString(); }
    QStringList coreMissingFunctions() const { return m_coreProblem ? m_coreProblem->missingExports : QStringList(); }
    const std::optional<TunnelStats> &stats() const { return m_stats; }
    // A screen that shows the counters says so while it can be seen; the
    // statistics come every second while any does, else every
    // unwatchedStatsPeriod. A watcher that is destroyed stops counting.
    Q_INVOKABLE void setCountersWatched(QObject *watcher, bool watched);
    bool countersWatched() const { return !m_counterWatchers.isEmpty(); }
    // The period of the running statistics stream; zero when none runs.
    std::chrono::milliseconds statsPeriod() const;
    // Takes a sample now (a reader that cannot wait for the next one).
    void refreshStats();
    bool hasStats() const { return m_stats.has_value(); }
    qint64 bytesUp() const { return m_stats ? m_stats->bytesUp : 0; }
    qint64 bytesDown() const { return m_stats ? m_stats->bytesDown : 0; }
    QDateTime connectedSince() const { return m_connectedSince; }
    bool networkLost() const { return m_networkLost; }
    bool useDesktopVpn() const;
    bool useMobileVpn() const;
    QString biometricConnectReason() const { return m_biometricConnectReason; }
    Q_INVOKABLE void setBiometricConnectReason(const QString &reason);
    Q_INVOKABLE void setVpnNotificationTexts(const QVariantMap &texts) { m_vpnNotificationTexts = texts; }

    // ---- settings and saved configurations ----
    QCoro::Task<void> loadConfig();
    Q_INVOKABLE void selectConfig(int index);
    // Adds the configuration and saves the list; the reason when the
    // preferences could not be written (the configuration stays for this
    // run), empty when it was saved.
    QString addConfig(const TunnelConfig &config);
    void syncManagedConfigs(const QList<TunnelConfig> &incoming);
    Q_INVOKABLE bool isManaged(const QString &server) const { return m_managedServers.contains(server); }
    void resetAccountState();
    QCoro::Task<void> pingAllServers();

    QList<TunnelConfig> configs() const { return m_configs; }
    int activeIndex() const { return m_activeIndex; }
    std::optional<TunnelConfig> activeConfig() const;
    QHash<int, int> latencies() const { return m_latencies; }
    QSet<QString> favouriteServers() const { return m_favouriteServers; }
    QSet<QString> managedServers() const { return m_managedServers; }
    bool autoConnectPending() const { return m_autoConnectPending; }
    // A configuration's name where no location is known: its whole server
    // address, so that configurations on one host stay apart.
    Q_INVOKABLE static QString configLabel(const QString &server);

    bool desktopVpnEnabled() const { return m_desktopVpnEnabled; }
    bool killSwitch() const { return m_killSwitch; }
    QString tlsFingerprintOverride() const { return m_tlsFingerprintOverride; }
    bool disableIpv6() const { return m_disableIpv6; }
    bool systemKillSwitch() const { return m_systemKillSwitch; }
    QString dnsUpstream() const { return m_dnsUpstream; }
    bool autostart() const { return m_autostart; }
    bool autoConnect() const { return m_autoConnect; }

    void setDesktopVpnEnabled(bool value);
    QCoro::Task<void> setKillSwitch(bool value);
    QCoro::Task<void> setDnsUpstream(QString value);
    Q_INVOKABLE void setDisableIPv6(bool value);
    Q_INVOKABLE void setSystemKillSwitch(bool value);
    Q_INVOKABLE void setAutoConnect(bool value);
    Q_INVOKABLE void setTlsFingerprintOverride(const QString &value);
    QCoro::Task<void> setAutostart(bool value);
    Q_INVOKABLE void setKillSwitchFromUi(bool value);
    Q_INVOKABLE void setDnsUpstreamFromUi(const QString &value);
    Q_INVOKABLE void setAutostartFromUi(bool value);

signals:
    void changed();
    // A statistics sample came (every second while connected) or they were
    // cleared. A sample that changes nothing else (the state, the time
    // connected) notifies only this, so the screens' other bindings and the
    // holder's other listeners are not woken every second.
    void statsChanged();
    // The account's configuration replaced the active configuration's
    // server with this one.
    void activeServerReplaced(const QString &server);

private:
    QCoro::Task<void> runConnectAttempt(std::optional<SplitTunnelRules> splitRules);
    QCoro::Task<void> runDisconnect();
    QCoro::Task<std::optional<QString>> startCore(TunnelConfig config);
    QCoro::Task<void> stopLateTunnel();
    void onStatsSample(const TunnelStats &sample);
    std::chrono::milliseconds wantedStatsPeriod() const;
    void startConnectivityMonitor();
    void stopConnectivityMonitor();
    QCoro::Task<void> probeConnectivity();
    void onSystemEvent(SystemEvent event);
    QCoro::Task<void> handleWake(QString reason);
    void setState(TunnelState state);
    void reportError(const QString &message);

    void refreshAutostart();
    // Looks at the core library again; true when it can be used.
    bool checkCore();
    void readSavedConfigs();
    void migrateOldSingleServer();
    void resolveActiveIndex();
    void migrateDnsUpstream();
    void persist();
    void sortByFavorites();
    QVariantList configsForQml() const;
    QVariantList latenciesForQml() const;

    HalvexBridge &m_bridge;
    std::optional<HalvexFFI::LoadProblem> m_coreProblem;
    PreferencesStore &m_prefs;
    HostPlatform &m_host;
    std::unique_ptr<ConnectivityProbe> m_probe;
    Clock m_clock;
    Timing m_timing;
    QPointer<SplitTunnelProvider> m_split;
    ConnectVerifier *m_verifier = nullptr;
    ErrorReporter m_errorReporter;

    TunnelState m_state = TunnelState::Disconnected;
    std::optional<QString> m_lastError;
    std::optional<TunnelStats> m_stats;
    QDateTime m_connectedSince;
    QPointer<SharedOperation> m_pendingConnect;
    QPointer<SharedOperation> m_pendingDisconnect;
    QPointer<StatsSubscription> m_statsSubscription;
    QSet<QObject *> m_counterWatchers;
    QTimer m_connectivityTimer;
    bool m_networkLost = false;
    QMetaObject::Connection m_systemEventConnection;
    bool m_wakeRecoveryRunning = false;
    bool m_autoConnectPending = false;
    QString m_biometricConnectReason = QStringLiteral("Authenticate to connect Halvex VPN");
    QVariantMap m_vpnNotificationTexts;

    bool m_desktopVpnEnabled = true;
    bool m_killSwitch = false;
    QString m_tlsFingerprintOverride;
    bool m_disableIpv6 = true;
    bool m_systemKillSwitch = false;
    QString m_dnsUpstream = QStringLiteral("1.1.1.1:53");
    bool m_autostart = false;
    bool m_autoConnect = false;

    QList<TunnelConfig> m_configs;
    int m_activeIndex = -1;
    QSet<QString> m_favouriteServers;
    QSet<QString> m_managedServers;
    QHash<int, int> m_latencies;
};
