// SPDX-License-Identifier: MIT
// The connection side of TunnelProvider; settings and saved configurations
// are in TunnelProviderSettings.cpp.
#include "TunnelProvider.h"

#include "services/core/HalvexBridge.h"
#include "services/host/HostPlatform.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectVerifier.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "util/ConsoleLog.h"
#include "util/SharedOperation.h"
#include "util/StartDetached.h"
#include "util/TaskTimeout.h"

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

TunnelProvider::TunnelProvider(HalvexBridge &bridge, PreferencesStore &prefs, HostPlatform &host,
                               std::unique_ptr<ConnectivityProbe> probe, Clock clock, Timing timing,
                               QObject *parent)
    : QObject(parent), m_bridge(bridge), m_prefs(prefs), m_host(host), m_probe(std::move(probe)),
      m_clock(std::move(clock)), m_timing(timing)
{
    m_connectivityTimer.setInterval(m_timing.connectivityPeriod);
    QObject::connect(&m_connectivityTimer, &QTimer::timeout, this, [this] { probeConnectivity(); });
}

TunnelProvider::~TunnelProvider()
{
    dispose();
}

bool TunnelProvider::useDesktopVpn() const
{
    return m_host.desktopVpnAvailable();
}

bool TunnelProvider::useMobileVpn() const
{
    return m_host.mobileVpnAvailable();
}

void TunnelProvider::setBiometricConnectReason(const QString &reason)
{
    if (!reason.isEmpty())
        m_biometricConnectReason = reason;
}

void TunnelProvider::dispose()
{
    delete m_statsSubscription;
    QObject::disconnect(m_systemEventConnection);
    stopConnectivityMonitor();
}

void TunnelProvider::setState(TunnelState state)
{
    m_state = state;
}

std::optional<TunnelConfig> TunnelProvider::activeConfig() const
{
    if (m_activeIndex >= 0 && m_activeIndex < m_configs.size())
        return m_configs.at(m_activeIndex);
    return std::nullopt;
}

// ---- connect ----------------------------------------------------------------

QCoro::Task<void> TunnelProvider::connectTunnel(std::optional<SplitTunnelRules> splitRules)
{
    if (QPointer<SharedOperation> running = m_pendingConnect) {
        co_await running->wait();
        co_return;
    }
    if (QPointer<SharedOperation> disconnecting = m_pendingDisconnect)
        co_await disconnecting->wait();
    // Another caller may have started a connect while this one waited.
    if (QPointer<SharedOperation> running = m_pendingConnect) {
        co_await running->wait();
        co_return;
    }

    QPointer<TunnelProvider> self(this);
    QPointer<SharedOperation> operation = new SharedOperation(this);
    m_pendingConnect = operation;
    std::exception_ptr failure;
    try {
        co_await runConnectAttempt(std::move(splitRules));
    } catch (...) {
        failure = std::current_exception();
    }
    // The holder may be gone when a slow core call finally returns.
    if (!self)
        co_return;
    if (m_pendingConnect == operation)
        m_pendingConnect = nullptr;
    if (operation) {
        operation->finish(failure);
        operation->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TunnelProvider::runConnectAttempt(std::optional<SplitTunnelRules> splitRules)
{
    const std::optional<TunnelConfig> active = activeConfig();
    if (!active) {
        m_lastError = QStringLiteral("No server selected");
        setState(TunnelState::Error);
        emit changed();
        co_return;
    }
    if (m_state == TunnelState::Connecting || m_state == TunnelState::Connected
        || m_state == TunnelState::Disconnecting) {
        consoleLog(kTag + QStringLiteral("connect ignored — state is ") + tunnelStateText(m_state));
        co_return;
    }
    // A core that cannot work would fail somewhere inside the attempt, or
    // not visibly at all: the attempt ends here, saying why.
    if (!checkCore()) {
        consoleLog(kTag + QStringLiteral("connect refused — the core library cannot be used: ")
                   + (m_coreProblem->libraryError.isEmpty()
                          ? QStringLiteral("it lacks ") + m_coreProblem->missingExports.join(QStringLiteral(", "))
                          : m_coreProblem->libraryError));
        m_lastError = QStringLiteral("core_unavailable");
        setState(TunnelState::Error);
        emit changed();
        co_return;
    }

    setState(TunnelState::Connecting);
    m_lastError.reset();
    m_connectedSince = QDateTime();
    emit changed();

    if (m_verifier && m_verifier->requireBiometricOnConnect()) {
        QPointer<TunnelProvider> self(this);
        const bool verified = co_await m_verifier->authenticateForConnect(m_biometricConnectReason);
        if (!self)
            co_return;
        if (!verified) {
            setState(TunnelState::Error);
            m_lastError = QStringLiteral("biometric_required_canceled");
            emit changed();
            co_return;
        }
    }

    std::optional<SplitTunnelRules> rules = splitRules;
    if (!rules && m_split)
        rules = m_split->rules();
    const TunnelConfig toSend =
        rules ? active->copyWith(m_disableIpv6, m_dnsUpstream, m_killSwitch, m_systemKillSwitch,
                                 m_tlsFingerprintOverride, rules->mode, rules->excludedIPs, rules->excludedDomains)
              : active->copyWith(m_disableIpv6, m_dnsUpstream, m_killSwitch, m_systemKillSwitch,
                                 m_tlsFingerprintOverride);

    QPointer<TunnelProvider> self(this);
    const std::optional<QString> result = co_await startCore(toSend);
    if (!self)
        co_return;

    if (!result) {
        consoleLog(kTag + QStringLiteral("connected OK, starting stats stream"));
        if (m_state == TunnelState::Disconnecting || m_state == TunnelState::Disconnected) {
            consoleLog(kTag + QStringLiteral("connect won — but disconnect raced ahead; honouring it"));
            co_return;
        }
        setState(TunnelState::Connected);
        if (!m_connectedSince.isValid())
            m_connectedSince = m_clock();
        emit changed();
        startConnectivityMonitor();
        try {
            co_await m_bridge.setKillSwitch(m_killSwitch);
        } catch (const std::exception &) {
            // The kill switch already travelled in the configuration.
        }
        // A disconnect while the kill switch was set has ended this
        // connection; a stats stream now would bring "connected" back.
        if (!self || m_state != TunnelState::Connected)
            co_return;
        delete m_statsSubscription;
        m_statsSubscription = m_bridge.statsStream(this, wantedStatsPeriod());
        QObject::connect(m_statsSubscription, &StatsSubscription::sample, this, &TunnelProvider::onStatsSample);
        co_return;
    }

    consoleLog(kTag + QStringLiteral("ERROR: ") + *result);
    setState(TunnelState::Error);
    m_lastError = *result;
    emit changed();
    reportError(*result);
}

// Starts the core in the configured mode and waits at most the connect
// limit; the core call itself is not cancelled on time-out.
QCoro::Task<std::optional<QString>> TunnelProvider::startCore(TunnelConfig config)
{
    const bool desktop = m_desktopVpnEnabled;
    const QString name = desktop ? QStringLiteral("startDesktopVPN") : QStringLiteral("startTunnel");
    try {
        QCoro::Task<std::optional<QString>> call =
            desktop ? m_bridge.startDesktopVPN(config) : m_bridge.startTunnel(config);
        // A start that succeeds after the limit leaves a tunnel nobody asked
        // for any more, and the core would refuse every later start while it
        // runs: it is stopped at once.
        QPointer<TunnelProvider> self(this);
        std::function<void(std::optional<QString>)> stopLateSuccess = [self, name](std::optional<QString> error) {
            if (error || !self)
                return;
            consoleLog(kTag + name + QStringLiteral(" succeeded after the limit; stopping that tunnel"));
            startDetached(self->stopLateTunnel());
        };
        const auto outcome =
            co_await TaskTimeout::await(std::move(call), m_timing.connectLimit, std::move(stopLateSuccess));
        if (!outcome) {
            const qint64 seconds = std::chrono::ceil<std::chrono::seconds>(m_timing.connectLimit).count();
            co_return QStringLiteral("TIMEOUT: %1 did not return in %2s").arg(name).arg(seconds);
        }
        co_return *outcome;
    } catch (const std::exception &e) {
        co_return QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> TunnelProvider::stopLateTunnel()
{
    try {
        if (const std::optional<QString> error = co_await m_bridge.stopTunnel())
            consoleLog(kTag + QStringLiteral("late tunnel not stopped: ") + *error);
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("late tunnel not stopped: ") + QString::fromUtf8(e.what()));
    }
}

void TunnelProvider::reportError(const QString &message)
{
    if (!m_errorReporter)
        return;
    const std::optional<TunnelConfig> active = activeConfig();
    m_errorReporter(message, active ? std::optional<QString>(active->server) : std::nullopt,
                    active ? std::optional<QString>(active->sni) : std::nullopt);
}

void TunnelProvider::setCountersWatched(QObject *watcher, bool watched)
{
    if (!watcher)
        return;
    if (watched && !m_counterWatchers.contains(watcher)) {
        m_counterWatchers.insert(watcher);
        connect(watcher, &QObject::destroyed, this, [this, watcher] { setCountersWatched(watcher, false); });
    } else if (!watched && m_counterWatchers.remove(watcher)) {
        disconnect(watcher, &QObject::destroyed, this, nullptr);
    }
    if (m_statsSubscription)
        m_statsSubscription->setPeriod(wantedStatsPeriod());
}

std::chrono::milliseconds TunnelProvider::wantedStatsPeriod() const
{
    return countersWatched() ? m_timing.statsPeriod : m_timing.unwatchedStatsPeriod;
}

std::chrono::milliseconds TunnelProvider::statsPeriod() const
{
    return m_statsSubscription ? m_statsSubscription->period() : std::chrono::milliseconds(0);
}

void TunnelProvider::refreshStats()
{
    if (m_statsSubscription)
        m_statsSubscription->pollNow();
}

void TunnelProvider::onStatsSample(const TunnelStats &sample)
{
    const TunnelState stateBefore = m_state;
    const bool connectedBefore = m_connectedSince.isValid();
    m_stats = sample;
    routineLog(kTag + QStringLiteral("stats: connected=") + boolText(sample.connected) + QStringLiteral(" state=")
               + sample.connState + QStringLiteral(" up=") + QString::number(sample.bytesUp)
               + QStringLiteral(" down=") + QString::number(sample.bytesDown));
    if (sample.connected) {
        if (sample.connState == QLatin1String("reconnecting")) {
            setState(TunnelState::Connecting);
        } else {
            setState(TunnelState::Connected);
            if (!m_connectedSince.isValid())
                m_connectedSince = m_clock();
        }
    }
    emit statsChanged();
    if (m_state != stateBefore || m_connectedSince.isValid() != connectedBefore)
        emit changed();
}

// ---- disconnect -------------------------------------------------------------

QCoro::Task<void> TunnelProvider::disconnectTunnel()
{
    if (QPointer<SharedOperation> running = m_pendingDisconnect) {
        co_await running->wait();
        co_return;
    }
    QPointer<TunnelProvider> self(this);
    if (QPointer<SharedOperation> connecting = m_pendingConnect) {
        try {
            co_await connecting->wait();
        } catch (...) {
            // The connect's failure belongs to its own caller.
        }
        if (!self)
            co_return;
    }
    if (QPointer<SharedOperation> running = m_pendingDisconnect) {
        co_await running->wait();
        co_return;
    }

    QPointer<SharedOperation> operation = new SharedOperation(this);
    m_pendingDisconnect = operation;
    std::exception_ptr failure;
    try {
        co_await runDisconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    // The holder may be gone when a slow core call finally returns.
    if (!self)
        co_return;
    if (m_pendingDisconnect == operation)
        m_pendingDisconnect = nullptr;
    if (operation) {
        operation->finish(failure);
        operation->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TunnelProvider::runDisconnect()
{
    if (m_state == TunnelState::Disconnected)
        co_return;
    setState(TunnelState::Disconnecting);
    emit changed();
    delete m_statsSubscription;
    stopConnectivityMonitor();
    QPointer<TunnelProvider> self(this);
    try {
        co_await m_bridge.stopTunnel();
    } catch (const std::exception &e) {
        // The core could not be asked at all: the tunnel is treated as down,
        // and the failure still reaches the caller.
        if (self) {
            setState(TunnelState::Disconnected);
            m_stats.reset();
            m_connectedSince = QDateTime();
            emit changed();
            emit statsChanged();
        }
        throw;
    }
    if (!self)
        co_return;
    setState(TunnelState::Disconnected);
    m_stats.reset();
    m_connectedSince = QDateTime();
    emit changed();
    emit statsChanged();
}

QCoro::Task<void> TunnelProvider::toggle()
{
    if (m_state == TunnelState::Connected || m_state == TunnelState::Connecting)
        co_await disconnectTunnel();
    else
        co_await connectTunnel();
}

namespace {
// Runs a task nobody awaits; a failure is logged instead of lost.
QCoro::Task<void> logFailure(QCoro::Task<void> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        consoleLog(kTag + what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

// Started from QML: the outcome is read from state and lastError.
void TunnelProvider::toggleFromUi()
{
    QCoro::connect(logFailure(toggle(), QStringLiteral("toggle")), this, [] {});
}

void TunnelProvider::connectFromUi()
{
    QCoro::connect(logFailure(connectTunnel(), QStringLiteral("connect")), this, [] {});
}

void TunnelProvider::disconnectFromUi()
{
    QCoro::connect(logFailure(disconnectTunnel(), QStringLiteral("disconnect")), this, [] {});
}

QCoro::Task<void> TunnelProvider::tryAutoConnect()
{
    if (!m_autoConnectPending)
        co_return;
    m_autoConnectPending = false;
    if (m_autoConnect && activeConfig() && m_state == TunnelState::Disconnected)
        co_await connectTunnel();
}

// ---- connectivity watch -------------------------------------------------------

void TunnelProvider::startConnectivityMonitor()
{
    stopConnectivityMonitor();
    m_networkLost = false;
    m_connectivityTimer.start();
}

void TunnelProvider::stopConnectivityMonitor()
{
    m_connectivityTimer.stop();
}

QCoro::Task<void> TunnelProvider::probeConnectivity()
{
    if (!m_probe)
        co_return;
    QPointer<TunnelProvider> self(this);
    const ConnectivityProbe::Outcome outcome = co_await m_probe->probe();
    if (!self)
        co_return;
    if (outcome == ConnectivityProbe::Outcome::SocketFailure) {
        m_networkLost = true;
        co_return;
    }
    if (outcome != ConnectivityProbe::Outcome::Resolved || !m_networkLost)
        co_return;
    m_networkLost = false;
    if (!m_autoConnect)
        co_return;
    consoleLog(kTag + QStringLiteral("Network recovered, reconnecting..."));
    if (m_state != TunnelState::Connected && m_state != TunnelState::Connecting)
        connectFromUi();
}

// ---- system events ------------------------------------------------------------

void TunnelProvider::bindSystemEvents(SystemEventService &events)
{
    QObject::disconnect(m_systemEventConnection);
    m_systemEventConnection =
        QObject::connect(&events, &SystemEventService::occurred, this, &TunnelProvider::onSystemEvent);
}

void TunnelProvider::onSystemEvent(SystemEvent event)
{
    switch (event) {
    case SystemEvent::Wake:
        QCoro::connect(handleWake(QStringLiteral("wake")), this, [] {});
        break;
    case SystemEvent::Foreground:
        if (m_state == TunnelState::Connecting)
            QCoro::connect(handleWake(QStringLiteral("foreground")), this, [] {});
        break;
    case SystemEvent::WillSleep:
        stopConnectivityMonitor();
        break;
    }
}

QCoro::Task<void> TunnelProvider::handleWake(QString reason)
{
    if (m_wakeRecoveryRunning)
        co_return;
    m_wakeRecoveryRunning = true;
    QPointer<TunnelProvider> self(this);
    consoleLog(kTag + QStringLiteral("system ") + reason + QStringLiteral(" — recovering tunnel"));
    try {
        const bool wasUp = m_state == TunnelState::Connected || m_state == TunnelState::Connecting;
        if (wasUp)
            co_await disconnectTunnel();
        if (self)
            co_await m_bridge.recoverNetworking();
        if (self && wasUp && activeConfig())
            co_await connectTunnel();
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("wake recovery failed: ") + QString::fromUtf8(e.what()));
    }
    if (self)
        m_wakeRecoveryRunning = false;
}
