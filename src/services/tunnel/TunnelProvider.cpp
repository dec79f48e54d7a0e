// SPDX-License-Identifier: MIT
#include "TunnelProvider.h"

#include "services/core/HalvexBridge.h"
#include "services/host/HostPlatform.h"
#include "services/system/SystemEventService.h"
#include "services/tunnel/ConnectVerifier.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "util/ConsoleLog.h"
#include "util/SharedOperation.h"

#include <QTimer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

// Members are built in the order the header declares them, whatever the order written here.
// m_settings, m_saved and m_machine stand before the helper pointers there because the helpers are
// handed them; moving a helper above them would pass on an object that is not built yet. The probe
// and the clock are moved in, so the arguments are spent after this list.
TunnelProvider::TunnelProvider(HalvexBridge &bridge, PreferencesStore &prefs, HostPlatform &host,
                               std::unique_ptr<ConnectivityProbe> probe, Clock clock, Timing timing, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_host(host), m_clock(std::move(clock)), m_timing(timing), m_settings(prefs),
      m_saved(prefs), m_statsFeed(new TunnelStatsFeed(bridge, timing.statsPeriod, timing.unwatchedStatsPeriod, this)),
      m_connectivity(new ConnectivityWatch(std::move(probe), timing.connectivityPeriod, this)),
      m_starter(new TunnelStarter(bridge, m_settings, timing.connectLimit, this)),
      m_recovery(new TunnelRecovery(*this, bridge, *m_connectivity, this)),
      m_pinger(new ServerLatencyPinger(bridge, m_saved, timing.pingLimit, this)),
      m_relay(new CoreSettingsRelay(
          bridge, m_settings, m_machine, [this](const TunnelError &error) { m_lastError = error; }, this))
{
    // The settings and the saved configurations have their own signals. Chaining them to changed()
    // lets the properties that merely forward to them notify through this one object.
    QObject::connect(&m_settings, &TunnelSettings::changed, this, &TunnelProvider::changed);
    QObject::connect(&m_saved, &SavedConfigsModel::changed, this, &TunnelProvider::changed);
    QObject::connect(m_statsFeed, &TunnelStatsFeed::sample, this, &TunnelProvider::onStatsSample);
    QObject::connect(m_connectivity, &ConnectivityWatch::recovered, m_recovery, &TunnelRecovery::onNetworkRecovered);
}

TunnelProvider::~TunnelProvider()
{
    // The destructor body runs before any member is destroyed, so the helpers are stopped while
    // m_settings, m_saved and m_machine still exist.
    dispose();
}

std::optional<QString> TunnelProvider::lastError() const
{
    // The code decides whether there is an error, not the text: an error with an empty text still
    // comes back as a value, and only the code None gives nullopt.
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
    // An empty reason keeps the one already held, at first the default from the header, so the
    // biometric prompt is not given a blank text.
    if (!reason.isEmpty())
        m_biometricConnectReason = reason;
}

void TunnelProvider::dispose()
{
    m_statsFeed->stop();
    m_recovery->unbindSystemEvents();
    m_connectivity->stop();
}

// ---- connect ----------------------------------------------------------------

QCoro::Task<void> TunnelProvider::connectTunnel(std::optional<SplitTunnelRules> splitRules)
{
    // m_pendingConnect is non-null while an attempt runs. A second caller joins that attempt and
    // shares its end; the split rules it passed are not used, since the running attempt already
    // has those of the first caller.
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

    // The lambda is mutable because it moves the rules out into the attempt, so it can serve one
    // run only.
    co_await SharedOperation::run(this, m_pendingConnect, [this, rules = std::move(splitRules)]() mutable {
        return runConnectAttempt(std::move(rules));
    });
}

QCoro::Task<void> TunnelProvider::runConnectAttempt(std::optional<SplitTunnelRules> splitRules)
{
    // This is a copy held in the coroutine's frame. If another server is selected while the
    // biometric prompt is open, the attempt still starts the one that was active here.
    const std::optional<TunnelConfig> active = activeConfig();
    if (!active) {
        failAttempt(TunnelEvent::NoServerSelected, TunnelError::noServerSelected());
        co_return;
    }
    // This only asks; the event is fired further down, once the core has been checked. There is no
    // await between the two, so no other coroutine can slip in before the state moves on.
    if (!m_machine.accepts(TunnelEvent::ConnectStarted)) {
        consoleLog(kTag + QStringLiteral("connect ignored — state is ") + tunnelStateText(state()));
        co_return;
    }
    // A core that cannot work would fail somewhere inside the attempt, or
    // not visibly at all: the attempt ends here, saying why.
    if (!checkCore()) {
        // checkCore() has just returned false, so m_coreProblem holds a value. An empty
        // libraryError means the problem is missing functions, and their names are logged instead.
        consoleLog(kTag + QStringLiteral("connect refused — the core library cannot be used: ")
                   + (m_coreProblem->libraryError.isEmpty()
                          ? QStringLiteral("it lacks ") + m_coreProblem->missingExports.join(QStringLiteral(", "))
                          : m_coreProblem->libraryError));
        failAttempt(TunnelEvent::CoreUnavailable, TunnelError::coreUnavailable());
        co_return;
    }

    m_machine.fire(TunnelEvent::ConnectStarted);
    // The old error and start time are cleared before changed() goes out, so a screen that reads
    // them on that signal doesn't see the new attempt beside the last one's outcome.
    m_lastError = {};
    m_connectedSince = QDateTime();
    emit changed();

    // The provider can be destroyed during any await below. Each resume therefore tests this
    // pointer before a member is touched; a new await needs the same test.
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

    // configToSend runs after the prompt, so it works from the settings as they are once the user
    // has confirmed, not as they were when connect was called.
    const std::optional<TunnelError> error = co_await m_starter->start(m_starter->configToSend(*active, splitRules));
    if (!self)
        co_return;
    if (error) {
        consoleLog(kTag + QStringLiteral("ERROR: ") + error->text());
        failAttempt(TunnelEvent::StartFailed, *error);
        // Of the ways an attempt can fail here, only a failed start reaches the error reporter; a
        // missing server, an unusable core and a refused prompt are shown to the user alone. The
        // report goes out even when failAttempt dropped the event.
        reportError(error->text());
        co_return;
    }
    consoleLog(kTag + QStringLiteral("connected OK, starting stats stream"));
    co_await finishConnected();
}

// After the core started the tunnel: unless a disconnect went ahead
// meanwhile, it is up, watched and counted.
QCoro::Task<void> TunnelProvider::finishConnected()
{
    if (!m_machine.fire(TunnelEvent::StartSucceeded)) {
        consoleLog(kTag + QStringLiteral("connect won — but disconnect raced ahead; honouring it"));
        co_return;
    }
    // A sample can get here first, as refreshStats() may bring one, and onStatsSample then sets
    // the time. The earlier moment stays: set at 12:00:05 by a sample, it is not moved to 12:00:07
    // here.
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
    // When the machine refuses the event, m_lastError stays as it was and changed() is not
    // emitted, so a late failure leaves no error beside a state it doesn't belong to.
    if (!m_machine.fire(event)) {
        consoleLog(kTag + QStringLiteral("attempt outcome dropped — state is ") + tunnelStateText(state()));
        return;
    }
    m_lastError = error;
    emit changed();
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

void TunnelProvider::onStatsSample(const TunnelStats &sample)
{
    // Both values are taken before the sample is applied, to tell at the end whether changed() is
    // due. A sample that only raises bytesUp from 100 to 200 leaves them equal and emits
    // statsChanged() alone.
    const TunnelState stateBefore = state();
    const bool connectedBefore = m_connectedSince.isValid();
    m_stats = sample;
    routineLog(kTag + QStringLiteral("stats: connected=") + boolText(sample.connected) + QStringLiteral(" state=")
               + sample.connState + QStringLiteral(" up=") + QString::number(sample.bytesUp) + QStringLiteral(" down=")
               + QString::number(sample.bytesDown));
    // A sample with connected=false updates the counters but fires no event, so it does not move
    // the state by itself.
    if (sample.connected) {
        const bool reconnecting = sample.connState == QLatin1String("reconnecting");
        // The event is fired in both cases, being the first operand. The start time is set only
        // for a plain connected sample and only when none is held, so a reconnect keeps the time
        // the connection began.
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
    // A running connect is not cut short: the disconnect waits for its end, good or bad, and then
    // takes down whatever came of it.
    if (QPointer<SharedOperation> connecting = m_pendingConnect) {
        try {
            co_await connecting->wait();
        } catch (...) {
            // The connect's failure belongs to its own caller.
        }
        if (!self)
            co_return;
    }
    // Several callers may have waited for the same connect. The first to resume starts the
    // disconnect, and the others find it here and join it instead of starting a second one.
    if (QPointer<SharedOperation> running = m_pendingDisconnect) {
        co_await running->wait();
        co_return;
    }

    co_await SharedOperation::run(this, m_pendingDisconnect, [this] { return runDisconnect(); });
}

QCoro::Task<void> TunnelProvider::runDisconnect()
{
    // If the machine does not take the event there is nothing to stop, and the core is not called.
    if (!m_machine.fire(TunnelEvent::DisconnectStarted))
        co_return;
    emit changed();
    // Both watchers stop before the core is asked, so the periodic samples and probes don't go on
    // while the tunnel is being taken down.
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
    // State, counters and start time are all reset before either signal, so a listener reads a
    // consistent picture: no statistics, both byte counts 0 and an invalid connectedSince.
    m_machine.fire(TunnelEvent::StopFinished);
    m_stats.reset();
    m_connectedSince = QDateTime();
    emit changed();
    emit statsChanged();
}

QCoro::Task<void> TunnelProvider::toggle()
{
    // isUp() also covers connecting, so a toggle during an attempt goes to disconnectTunnel(),
    // which waits for that attempt before stopping the tunnel.
    if (m_machine.isUp())
        co_await disconnectTunnel();
    else
        co_await connectTunnel();
}

namespace {
// Runs a task nobody awaits; a failure is logged instead of lost.
QCoro::Task<void> logFailure(QCoro::Task<void> task, QString what)
{
    // The task and the label are taken by value so that they live in this coroutine's frame. The
    // callers pass temporaries that are gone before the task ends, and references to them would
    // dangle.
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

// ---- settings and saved configurations -------------------------------------------

QCoro::Task<void> TunnelProvider::loadConfig()
{
    // The result is not needed here; the call fills m_coreProblem so that screens can show an
    // unusable core before anyone tries to connect.
    checkCore();
    m_settings.load();
    // Asked after the load's first notification so the core's answer wins.
    QTimer::singleShot(0, m_relay, &CoreSettingsRelay::refreshAutostart);
    const QString storedDns = m_saved.load();
    m_settings.adoptConfigurationDns(storedDns);

    // Passing this as the context drops the timer if the provider is destroyed before the delay is
    // over.
    QTimer::singleShot(m_timing.firstPingDelay, this, [this] { QCoro::connect(pingAllServers(), this, [] {}); });
    // autoConnect() reads m_settings, so this has to come after load().
    m_recovery->armAutoConnect(autoConnect());
    co_return;
}

bool TunnelProvider::checkCore()
{
    const std::optional<HalvexFFI::LoadProblem> problem = m_bridge.coreProblem();
    // Two absent problems count as equal, and the contents are compared only when both exist.
    // Going from no problem to one missing function makes has_value() differ, so changed() is
    // emitted; the same problem found again stays quiet.
    const bool same = problem.has_value() == m_coreProblem.has_value()
                      && (!problem
                          || (problem->libraryError == m_coreProblem->libraryError
                              && problem->missingExports == m_coreProblem->missingExports));
    m_coreProblem = problem;
    if (!same)
        emit changed();
    return !problem;
}

void TunnelProvider::syncManagedConfigs(const QList<TunnelConfig> &incoming)
{
    // A copy taken before the sync, since the list behind it is about to change. The signal needs
    // an active configuration on both sides: gaining a first one or losing the last does not count
    // as a replacement.
    const std::optional<TunnelConfig> before = activeConfig();
    m_saved.syncManaged(incoming);
    const std::optional<TunnelConfig> now = activeConfig();
    if (before && now && now->server != before->server)
        emit activeServerReplaced(now->server);
    QCoro::connect(pingAllServers(), this, [] {});
}

// ---- setters that reach the core ------------------------------------------------

void TunnelProvider::setKillSwitchFromUi(bool value)
{
    // QML cannot await a task, so this slot and the two below start theirs and return at once,
    // with nothing to do when it ends.
    QCoro::connect(setKillSwitch(value), this, [] {});
}

void TunnelProvider::setDnsUpstreamFromUi(const QString &value)
{
    QCoro::connect(setDnsUpstream(value), this, [] {});
}

void TunnelProvider::setAutostartFromUi(bool value)
{
    QCoro::connect(setAutostart(value), this, [] {});
}
