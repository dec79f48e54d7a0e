// SPDX-License-Identifier: MIT
// The connection side of TunnelProvider; loading, the setters that reach
// the core and the latency pings are in TunnelProviderSettings.cpp.
#include "TunnelProvider.h"

#include "services/core/HalvexBridge.h"
#include "services/host/HostPlatform.h"
#include "services/storage/PreferencesStore.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectVerifier.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/ConnectivityWatch.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelStatsFeed.h"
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
    : QObject(parent), m_bridge(bridge), m_prefs(prefs), m_host(host), m_clock(std::move(clock)), m_timing(timing),
      m_settings(prefs), m_saved(prefs),
      m_statsFeed(new TunnelStatsFeed(bridge, timing.statsPeriod, timing.unwatchedStatsPeriod, this)),
      m_connectivity(new ConnectivityWatch(std::move(probe), timing.connectivityPeriod, this))
{
    QObject::connect(&m_settings, &TunnelSettings::changed, this, &TunnelProvider::changed);
    QObject::connect(&m_saved, &SavedConfigsModel::changed, this, &TunnelProvider::changed);
    QObject::connect(m_statsFeed, &TunnelStatsFeed::sample, this, &TunnelProvider::onStatsSample);
    QObject::connect(m_connectivity, &ConnectivityWatch::recovered, this, &TunnelProvider::onNetworkRecovered);
}

QString TunnelProvider::addConfig(const TunnelConfig &config)
{
    m_saved.add(config);
    return m_prefs.writeStatus().failure();
}

TunnelProvider::~TunnelProvider()
{
    dispose();
}

std::optional<QString> TunnelProvider::lastError() const
{
    return m_lastError.isSet() ? std::optional<QString>(m_lastError.text()) : std::nullopt;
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
    m_statsFeed->stop();
    QObject::disconnect(m_systemEventConnection);
    m_connectivity->stop();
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
        failAttempt(TunnelEvent::NoServerSelected, TunnelError::noServerSelected());
        co_return;
    }
    if (!m_machine.accepts(TunnelEvent::ConnectStarted)) {
        consoleLog(kTag + QStringLiteral("connect ignored — state is ") + tunnelStateText(state()));
        co_return;
    }
    // A core that cannot work would fail somewhere inside the attempt, or
    // not visibly at all: the attempt ends here, saying why.
    if (!checkCore()) {
        consoleLog(kTag + QStringLiteral("connect refused — the core library cannot be used: ")
                   + (m_coreProblem->libraryError.isEmpty()
                          ? QStringLiteral("it lacks ") + m_coreProblem->missingExports.join(QStringLiteral(", "))
                          : m_coreProblem->libraryError));
        failAttempt(TunnelEvent::CoreUnavailable, TunnelError::coreUnavailable());
        co_return;
    }

    m_machine.fire(TunnelEvent::ConnectStarted);
    m_lastError = {};
    m_connectedSince = QDateTime();
    emit changed();

    QPointer<TunnelProvider> self(this);
    if (m_verifier && m_verifier->requireBiometricOnConnect()) {
        const bool verified = co_await m_verifier->authenticateForConnect(m_biometricConnectReason);
        if (!self)
            co_return;
        if (!verified) {
            failAttempt(TunnelEvent::AuthenticationRefused, TunnelError::biometricRequiredCanceled());
            co_return;
        }
    }

    const std::optional<TunnelError> error = co_await startCore(configToSend(*active, splitRules));
    if (!self)
        co_return;
    if (error) {
        consoleLog(kTag + QStringLiteral("ERROR: ") + error->text());
        failAttempt(TunnelEvent::StartFailed, *error);
        reportError(error->text());
        co_return;
    }
    consoleLog(kTag + QStringLiteral("connected OK, starting stats stream"));
    co_await finishConnected();
}

// The active configuration with the current settings and the split rules
// (the given ones, else the split-tunnel holder's).
TunnelConfig TunnelProvider::configToSend(const TunnelConfig &active,
                                          const std::optional<SplitTunnelRules> &given) const
{
    std::optional<SplitTunnelRules> rules = given;
    if (!rules && m_split)
        rules = m_split->rules();
    const TunnelSettings &s = m_settings;
    if (rules) {
        return active.copyWith(s.disableIpv6(), s.dnsUpstream(), s.killSwitch(), s.systemKillSwitch(),
                               s.tlsFingerprintOverride(), rules->mode, rules->excludedIPs, rules->excludedDomains);
    }
    return active.copyWith(s.disableIpv6(), s.dnsUpstream(), s.killSwitch(), s.systemKillSwitch(),
                           s.tlsFingerprintOverride());
}

// After the core started the tunnel: unless a disconnect went ahead
// meanwhile, it is up, watched and counted.
QCoro::Task<void> TunnelProvider::finishConnected()
{
    if (!m_machine.fire(TunnelEvent::StartSucceeded)) {
        consoleLog(kTag + QStringLiteral("connect won — but disconnect raced ahead; honouring it"));
        co_return;
    }
    if (!m_connectedSince.isValid())
        m_connectedSince = m_clock();
    emit changed();
    m_connectivity->start();
    QPointer<TunnelProvider> self(this);
    try {
        co_await m_bridge.setKillSwitch(m_settings.killSwitch());
    } catch (const std::exception &) {
        // The kill switch already travelled in the configuration.
    }
    // A disconnect while the kill switch was set has ended this
    // connection; a stats stream now would bring "connected" back.
    if (!self || !m_machine.is(TunnelState::Connected))
        co_return;
    m_statsFeed->start();
}

// Ends an attempt in the error state, when the machine still takes the
// event (a disconnect that went ahead keeps its own state).
void TunnelProvider::failAttempt(TunnelEvent event, const TunnelError &error)
{
    if (!m_machine.fire(event)) {
        consoleLog(kTag + QStringLiteral("attempt outcome dropped — state is ") + tunnelStateText(state()));
        return;
    }
    m_lastError = error;
    emit changed();
}

// Starts the core in the configured mode and waits at most the connect
// limit; the core call itself is not cancelled on time-out.
QCoro::Task<std::optional<TunnelError>> TunnelProvider::startCore(TunnelConfig config)
{
    const bool desktop = m_settings.desktopVpnEnabled();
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
            co_return TunnelError::startTimedOut(name, seconds);
        }
        if (const std::optional<QString> &answer = *outcome)
            co_return TunnelError::fromCoreAnswer(*answer);
        co_return std::nullopt;
    } catch (const std::exception &e) {
        co_return TunnelError::startFailed(QString::fromUtf8(e.what()));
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

// ---- statistics -------------------------------------------------------------

void TunnelProvider::setCountersWatched(QObject *watcher, bool watched)
{
    m_statsFeed->setCountersWatched(watcher, watched);
}

bool TunnelProvider::countersWatched() const
{
    return m_statsFeed->countersWatched();
}

std::chrono::milliseconds TunnelProvider::statsPeriod() const
{
    return m_statsFeed->period();
}

void TunnelProvider::refreshStats()
{
    m_statsFeed->refresh();
}

void TunnelProvider::onStatsSample(const TunnelStats &sample)
{
    const TunnelState stateBefore = state();
    const bool connectedBefore = m_connectedSince.isValid();
    m_stats = sample;
    routineLog(kTag + QStringLiteral("stats: connected=") + boolText(sample.connected) + QStringLiteral(" state=")
               + sample.connState + QStringLiteral(" up=") + QString::number(sample.bytesUp)
               + QStringLiteral(" down=") + QString::number(sample.bytesDown));
    if (sample.connected) {
        const bool reconnecting = sample.connState == QLatin1String("reconnecting");
        if (m_machine.fire(reconnecting ? TunnelEvent::SampleReconnecting : TunnelEvent::SampleConnected)
            && !reconnecting && !m_connectedSince.isValid())
            m_connectedSince = m_clock();
    }
    emit statsChanged();
    if (state() != stateBefore || m_connectedSince.isValid() != connectedBefore)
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
    if (!m_machine.fire(TunnelEvent::DisconnectStarted))
        co_return;
    emit changed();
    m_statsFeed->stop();
    m_connectivity->stop();
    QPointer<TunnelProvider> self(this);
    try {
        co_await m_bridge.stopTunnel();
    } catch (const std::exception &) {
        // The core could not be asked at all: the tunnel is treated as down,
        // and the failure still reaches the caller.
        if (self)
            markDown();
        throw;
    }
    if (self)
        markDown();
}

void TunnelProvider::markDown()
{
    m_machine.fire(TunnelEvent::StopFinished);
    m_stats.reset();
    m_connectedSince = QDateTime();
    emit changed();
    emit statsChanged();
}

QCoro::Task<void> TunnelProvider::toggle()
{
    if (m_machine.isUp())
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

// ---- auto-connect and the connectivity watch ----------------------------------

QCoro::Task<void> TunnelProvider::tryAutoConnect()
{
    if (!m_autoConnectPending)
        co_return;
    m_autoConnectPending = false;
    if (autoConnect() && activeConfig() && m_machine.is(TunnelState::Disconnected))
        co_await connectTunnel();
}

bool TunnelProvider::networkLost() const
{
    return m_connectivity->networkLost();
}

void TunnelProvider::onNetworkRecovered()
{
    if (!autoConnect())
        return;
    consoleLog(kTag + QStringLiteral("Network recovered, reconnecting..."));
    if (!m_machine.isUp())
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
        if (m_machine.is(TunnelState::Connecting))
            QCoro::connect(handleWake(QStringLiteral("foreground")), this, [] {});
        break;
    case SystemEvent::WillSleep:
        m_connectivity->stop();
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
        const bool wasUp = m_machine.isUp();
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
