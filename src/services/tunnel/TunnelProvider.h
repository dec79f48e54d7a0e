// SPDX-License-Identifier: MIT
#pragma once

#include "services/core/HalvexFFI.h"
#include "services/tunnel/ConnectivityWatch.h"
#include "services/tunnel/CoreSettingsRelay.h"
#include "services/tunnel/SavedConfigsModel.h"
#include "services/tunnel/ServerLatencyPinger.h"
#include "services/tunnel/SplitTunnelRules.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelError.h"
#include "services/tunnel/TunnelRecovery.h"
#include "services/tunnel/TunnelSettings.h"
#include "services/tunnel/TunnelState.h"
#include "services/tunnel/TunnelStateMachine.h"
#include "services/tunnel/TunnelStarter.h"
#include "services/tunnel/TunnelStats.h"
#include "services/tunnel/TunnelStatsFeed.h"
#include "services/tunnel/TunnelTiming.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "services/tunnel/SplitTunnelProvider.h"

class ConnectVerifier;
class ConnectivityProbe;
class HalvexBridge;
class HostPlatform;
class PreferencesStore;
class SharedOperation;
class SystemEventService;

// Owns the tunnel: connect and disconnect through the core (joined
// overlapping calls, their states in TunnelStateMachine), the statistics
// feed and the connectivity watch. The settings (TunnelSettings, and
// CoreSettingsRelay for those that reach the core), the saved
// configurations (SavedConfigsModel, ServerLatencyPinger), wake recovery
// and auto-connect (TunnelRecovery) are classes of their own; the names
// below that reach them are the ones screens and the rest of the client
// have always used.
// Everything runs on the UI thread; blocking core calls run on workers
// inside the bridge.
class TunnelProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")

    Q_PROPERTY(TunnelState state READ state NOTIFY changed)
    Q_PROPERTY(TunnelError lastError READ lastErrorValue NOTIFY changed)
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
    Q_PROPERTY(SavedConfigsModel *savedConfigs READ savedConfigs CONSTANT)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    // message, serverAddr, sni
    using ErrorReporter =
        std::function<void(const QString &, const std::optional<QString> &, const std::optional<QString> &)>;

    using Timing = TunnelTiming;

    // The bridge, preferences and host are kept as references and must outlive this object; the
    // probe is owned. A null probe is allowed and turns the connectivity watch into a no-op.
    // Passing a clock lets a test fix the value of connectedSince.
    TunnelProvider(HalvexBridge &bridge, PreferencesStore &prefs, HostPlatform &host,
                   std::unique_ptr<ConnectivityProbe> probe, Clock clock = &QDateTime::currentDateTime,
                   Timing timing = {}, QObject *parent = nullptr);
    // Defined in the source file, because destroying the unique_ptr needs the complete
    // ConnectivityProbe, which is only forward-declared here.
    ~TunnelProvider() override;

    // ---- wiring (by the application root) ----
    void setSplitTunnelProvider(SplitTunnelProvider *split) { m_starter->setSplitTunnelProvider(split); }
    void setConnectVerifier(ConnectVerifier *verifier) { m_verifier = verifier; }
    void bindSystemEvents(SystemEventService &events) { m_recovery->bindSystemEvents(events); }
    void setErrorReporter(ErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    void dispose();

    // ---- connection ----
    // `connect` and `disconnect` would hide QObject's own, hence the names.
    QCoro::Task<void> connectTunnel(std::optional<SplitTunnelRules> splitRules = std::nullopt);
    QCoro::Task<void> disconnectTunnel();
    QCoro::Task<void> toggle();
    QCoro::Task<void> tryAutoConnect() { return m_recovery->tryAutoConnect(); }
    Q_INVOKABLE void toggleFromUi();
    Q_INVOKABLE void connectFromUi();
    Q_INVOKABLE void disconnectFromUi();

    TunnelState state() const { return m_machine.state(); }
    // Connected or connecting.
    bool isUp() const { return m_machine.isUp(); }
    const TunnelError &lastErrorValue() const { return m_lastError; }
    std::optional<QString> lastError() const;
    QString lastErrorText() const { return m_lastError.text(); }
    QString coreLoadError() const { return m_coreProblem ? m_coreProblem->libraryError : QString(); }
    QStringList coreMissingFunctions() const { return m_coreProblem ? m_coreProblem->missingExports : QStringList(); }
    const std::optional<TunnelStats> &stats() const { return m_stats; }
    // A screen that shows the counters says so while it can be seen; the
    // statistics come every second while any does, else every
    // unwatchedStatsPeriod. A watcher that is destroyed stops counting.
    Q_INVOKABLE void setCountersWatched(QObject *watcher, bool watched)
    {
        m_statsFeed->setCountersWatched(watcher, watched);
    }
    bool countersWatched() const { return m_statsFeed->countersWatched(); }
    // The period of the running statistics stream; zero when none runs.
    std::chrono::milliseconds statsPeriod() const { return m_statsFeed->period(); }
    // Takes a sample now (a reader that cannot wait for the next one).
    void refreshStats() { m_statsFeed->refresh(); }
    bool hasStats() const { return m_stats.has_value(); }
    qint64 bytesUp() const { return m_stats ? m_stats->bytesUp : 0; }
    qint64 bytesDown() const { return m_stats ? m_stats->bytesDown : 0; }
    QDateTime connectedSince() const { return m_connectedSince; }
    bool networkLost() const { return m_connectivity->networkLost(); }
    bool useDesktopVpn() const;
    bool useMobileVpn() const;
    QString biometricConnectReason() const { return m_biometricConnectReason; }
    Q_INVOKABLE void setBiometricConnectReason(const QString &reason);
    Q_INVOKABLE void setVpnNotificationTexts(const QVariantMap &texts) { m_vpnNotificationTexts = texts; }

    // ---- settings and saved configurations ----
    QCoro::Task<void> loadConfig();
    QCoro::Task<void> pingAllServers() { return m_pinger->pingAll(); }
    TunnelSettings &settings() { return m_settings; }
    SavedConfigsModel *savedConfigs() { return &m_saved; }

    Q_INVOKABLE void selectConfig(int index) { m_saved.select(index); }
    QString addConfig(const TunnelConfig &config) { return m_saved.add(config); }
    void syncManagedConfigs(const QList<TunnelConfig> &incoming);
    Q_INVOKABLE bool isManaged(const QString &server) const { return m_saved.isManaged(server); }
    void resetAccountState() { m_saved.reset(); }
    QList<TunnelConfig> configs() const { return m_saved.configs(); }
    int activeIndex() const { return m_saved.activeIndex(); }
    std::optional<TunnelConfig> activeConfig() const { return m_saved.active(); }
    QHash<int, int> latencies() const { return m_saved.latencies(); }
    QSet<QString> favouriteServers() const { return m_saved.favouriteServers(); }
    QSet<QString> managedServers() const { return m_saved.managedServers(); }
    bool autoConnectPending() const { return m_recovery->autoConnectPending(); }
    Q_INVOKABLE static QString configLabel(const QString &server) { return SavedConfigsModel::label(server); }

    bool desktopVpnEnabled() const { return m_settings.desktopVpnEnabled(); }
    bool killSwitch() const { return m_settings.killSwitch(); }
    QString tlsFingerprintOverride() const { return m_settings.tlsFingerprintOverride(); }
    bool disableIpv6() const { return m_settings.disableIpv6(); }
    bool systemKillSwitch() const { return m_settings.systemKillSwitch(); }
    QString dnsUpstream() const { return m_settings.dnsUpstream(); }
    bool autostart() const { return m_settings.autostart(); }
    bool autoConnect() const { return m_settings.autoConnect(); }

    void setDesktopVpnEnabled(bool value) { m_settings.setDesktopVpnEnabled(value); }
    QCoro::Task<void> setKillSwitch(bool value) { return m_relay->setKillSwitch(value); }
    QCoro::Task<void> setDnsUpstream(QString value) { return m_relay->setDnsUpstream(std::move(value)); }
    Q_INVOKABLE void setDisableIPv6(bool value) { m_settings.setDisableIpv6(value); }
    Q_INVOKABLE void setSystemKillSwitch(bool value) { m_settings.setSystemKillSwitch(value); }
    Q_INVOKABLE void setAutoConnect(bool value) { m_settings.setAutoConnect(value); }
    Q_INVOKABLE void setTlsFingerprintOverride(const QString &value) { m_settings.setTlsFingerprintOverride(value); }
    QCoro::Task<void> setAutostart(bool value) { return m_relay->setAutostart(value); }
    Q_INVOKABLE void setKillSwitchFromUi(bool value);
    Q_INVOKABLE void setDnsUpstreamFromUi(const QString &value);
    Q_INVOKABLE void setAutostartFromUi(bool value);

signals:
    // The state, the last error, the time connected, the network watch, or
    // (forwarded) a setting or the saved configurations changed.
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
    QCoro::Task<void> finishConnected();
    void failAttempt(TunnelEvent event, const TunnelError &error);
    void markDown();
    void onStatsSample(const TunnelStats &sample);
    void reportError(const QString &message);

    // Looks at the core library again; true when it can be used.
    bool checkCore();

    HalvexBridge &m_bridge;
    std::optional<HalvexFFI::LoadProblem> m_coreProblem;
    HostPlatform &m_host;
    Clock m_clock;
    Timing m_timing;
    ConnectVerifier *m_verifier = nullptr;
    ErrorReporter m_errorReporter;

    TunnelSettings m_settings;
    SavedConfigsModel m_saved;
    TunnelStateMachine m_machine;
    TunnelError m_lastError;
    std::optional<TunnelStats> m_stats;
    QDateTime m_connectedSince;
    QPointer<SharedOperation> m_pendingConnect;
    QPointer<SharedOperation> m_pendingDisconnect;
    TunnelStatsFeed *m_statsFeed;
    ConnectivityWatch *m_connectivity;
    TunnelStarter *m_starter;
    TunnelRecovery *m_recovery;
    ServerLatencyPinger *m_pinger;
    CoreSettingsRelay *m_relay;
    // Used until a non-empty reason is set; an empty one doesn't replace it.
    QString m_biometricConnectReason = QStringLiteral("Authenticate to connect Halvex VPN");
    QVariantMap m_vpnNotificationTexts;
};
