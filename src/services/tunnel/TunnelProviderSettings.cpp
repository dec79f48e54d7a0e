// SPDX-License-Identifier: MIT
// The settings side of TunnelProvider: tunnel settings, the saved
// configurations with the selected one, managed configurations from the
// account, favourites ordering and latency pings.
#include "TunnelProvider.h"

#include "services/core/HalvexBridge.h"
#include "services/storage/PreferencesStore.h"
#include "services/tunnel/SavedConfigList.h"
#include "util/ConsoleLog.h"
#include "util/TaskTimeout.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");

const QString kDesktopVpn = QStringLiteral("desktop_vpn");
const QString kKillSwitch = QStringLiteral("kill_switch");
const QString kFingerprintOverride = QStringLiteral("tls_fingerprint_override");
const QString kDisableIpv6 = QStringLiteral("disable_ipv6");
const QString kSystemKillSwitch = QStringLiteral("system_kill_switch");
const QString kDnsUpstream = QStringLiteral("dns_upstream");
const QString kAutostart = QStringLiteral("autostart");
const QString kAutoConnect = QStringLiteral("auto_connect");
const QString kSavedConfigs = QStringLiteral("saved_configs");
const QString kActiveIndex = QStringLiteral("active_config_index");
const QString kFavourites = QStringLiteral("favorite_configs");
const QString kManaged = QStringLiteral("managed_config_keys");
// Where an unreadable configuration list is kept before anything can
// overwrite it, so no configuration is lost for good.
const QString kUnreadableBackup = QStringLiteral("saved_configs_unreadable_backup");

const QString kDefaultDns = QStringLiteral("1.1.1.1:53");

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}
} // namespace

QString TunnelProvider::configLabel(const QString &server)
{
    // The whole address: configurations on one host differ by their port.
    return server;
}

// ---- load ---------------------------------------------------------------------

QCoro::Task<void> TunnelProvider::loadConfig()
{
    checkCore();
    m_desktopVpnEnabled = m_prefs.boolean(kDesktopVpn).value_or(true);
    m_killSwitch = m_prefs.boolean(kKillSwitch).value_or(false);
    m_tlsFingerprintOverride = m_prefs.string(kFingerprintOverride).value_or(QString());
    m_disableIpv6 = m_prefs.boolean(kDisableIpv6).value_or(true);
    m_systemKillSwitch = m_prefs.boolean(kSystemKillSwitch).value_or(false);
    m_dnsUpstream = m_prefs.string(kDnsUpstream).value_or(kDefaultDns);
    m_autostart = m_prefs.boolean(kAutostart).value_or(false);

    // Asked after the load's first notification so the core's answer wins.
    QTimer::singleShot(0, this, &TunnelProvider::refreshAutostart);

    readSavedConfigs();
    m_favouriteServers = toSet(m_prefs.stringList(kFavourites).value_or(QStringList{}));
    m_managedServers = toSet(m_prefs.stringList(kManaged).value_or(QStringList{}));
    migrateOldSingleServer();
    resolveActiveIndex();
    m_autoConnect = m_prefs.boolean(kAutoConnect).value_or(false);
    migrateDnsUpstream();
    sortByFavorites();
    emit changed();

    QTimer::singleShot(m_timing.firstPingDelay, this, [this] { QCoro::connect(pingAllServers(), this, [] {}); });
    m_autoConnectPending = m_autoConnect;
    co_return;
}

bool TunnelProvider::checkCore()
{
    const std::optional<HalvexFFI::LoadProblem> problem = m_bridge.coreProblem();
    const bool same = problem.has_value() == m_coreProblem.has_value()
                      && (!problem || (problem->libraryError == m_coreProblem->libraryError
                                       && problem->missingExports == m_coreProblem->missingExports));
    m_coreProblem = problem;
    if (!same)
        emit changed();
    return !problem;
}

void TunnelProvider::refreshAutostart()
{
    try {
        m_autostart = m_bridge.isAutostartInstalled();
        emit changed();
    } catch (const std::exception &e) {
        consoleLog(kTag + QStringLiteral("autostart query failed: ") + QString::fromUtf8(e.what()));
    }
}

// Reads "saved_configs" forgivingly: an entry that cannot be read is
// skipped and logged, and the original text is kept aside before any later
// save can overwrite it.
void TunnelProvider::readSavedConfigs()
{
    m_configs.clear();
    const std::optional<QString> text = m_prefs.string(kSavedConfigs);
    if (!text)
        return;
    const SavedConfigList::ReadResult read = SavedConfigList::read(*text);
    m_configs = read.configs;
    for (const QString &problem : read.problems)
        consoleLog(kTag + problem);
    if (!read.problems.isEmpty() && !m_prefs.contains(kUnreadableBackup)) {
        m_prefs.setString(kUnreadableBackup, *text);
        consoleLog(kTag + QStringLiteral("saved_configs: the text as read is kept under ") + kUnreadableBackup);
    }
}

void TunnelProvider::migrateOldSingleServer()
{
    const QString oldServer = m_prefs.string(QStringLiteral("server")).value_or(QString());
    if (!m_configs.isEmpty() || oldServer.isEmpty())
        return;
    TunnelConfig c;
    c.server = oldServer;
    c.sni = m_prefs.string(QStringLiteral("sni")).value_or(TunnelConfig::defaultSni());
    c.fingerprint = m_prefs.string(QStringLiteral("fingerprint")).value_or(QStringLiteral("chrome"));
    c.userId = m_prefs.string(QStringLiteral("user_id")).value_or(QString());
    c.psk = m_prefs.string(QStringLiteral("psk")).value_or(QString());
    c.listen = m_prefs.string(QStringLiteral("listen")).value_or(QStringLiteral("127.0.0.1:1080"));
    c.rotationThresholdKb = m_prefs.integer(QStringLiteral("rotation_threshold_kb")).value_or(64);
    c.trafficProfile = m_prefs.string(QStringLiteral("traffic_profile")).value_or(QStringLiteral("browsing"));
    // The remaining fields keep their standard values. The migrated server
    // is selected: storing -1 here would leave the user's only server
    // unselected for good, since a stored negative index is kept.
    m_configs.append(c);
    m_activeIndex = 0;
    persist();
}

void TunnelProvider::resolveActiveIndex()
{
    const std::optional<qint64> stored = m_prefs.integer(kActiveIndex);
    const int fallback = m_configs.isEmpty() ? -1 : 0;
    int index = stored ? static_cast<int>(*stored) : fallback;
    if (index >= m_configs.size())
        index = fallback;
    m_activeIndex = index;
}

void TunnelProvider::migrateDnsUpstream()
{
    if (m_prefs.contains(kDnsUpstream))
        return;
    QString candidate;
    if (const auto active = activeConfig())
        candidate = active->dnsUpstream;
    else if (!m_configs.isEmpty())
        candidate = m_configs.first().dnsUpstream;
    if (!candidate.isEmpty() && candidate != kDefaultDns) {
        m_dnsUpstream = candidate;
        m_prefs.setString(kDnsUpstream, candidate);
    }
}

// ---- saved configurations ------------------------------------------------------

void TunnelProvider::persist()
{
    m_prefs.setString(kSavedConfigs, QString::fromUtf8(SavedConfigList::write(m_configs)));
    m_prefs.setInt(kActiveIndex, m_activeIndex);
}

void TunnelProvider::selectConfig(int index)
{
    if (index < 0 || index >= m_configs.size())
        return;
    m_activeIndex = index;
    m_prefs.setInt(kActiveIndex, index);
    emit changed();
}

QString TunnelProvider::addConfig(const TunnelConfig &config)
{
    m_configs.append(config);
    if (m_activeIndex < 0)
        m_activeIndex = 0;
    persist();
    emit changed();
    return m_prefs.writeStatus().failure();
}

void TunnelProvider::syncManagedConfigs(const QList<TunnelConfig> &incoming)
{
    QSet<QString> newKeys;
    newKeys.reserve(incoming.size());
    for (const TunnelConfig &c : incoming)
        newKeys.insert(c.server);

    QHash<QString, int> latencyByServer;
    for (auto it = m_latencies.constBegin(); it != m_latencies.constEnd(); ++it) {
        if (it.key() >= 0 && it.key() < m_configs.size() && !latencyByServer.contains(m_configs.at(it.key()).server))
            latencyByServer.insert(m_configs.at(it.key()).server, it.value());
    }
    const std::optional<QString> activeServer =
        activeConfig() ? std::optional<QString>(activeConfig()->server) : std::nullopt;

    // Managed configurations the account no longer delivers go; the user's stay.
    m_configs.removeIf([&](const TunnelConfig &c) {
        return m_managedServers.contains(c.server) && !newKeys.contains(c.server);
    });

    // Replace in place (the first with the same server) or append.
    QHash<QString, qsizetype> firstIndex;
    firstIndex.reserve(m_configs.size() + incoming.size());
    // Walked backwards so the first configuration with a server wins.
    for (qsizetype i = m_configs.size() - 1; i >= 0; --i)
        firstIndex.insert(m_configs.at(i).server, i);
    for (const TunnelConfig &c : incoming) {
        const auto it = firstIndex.constFind(c.server);
        if (it != firstIndex.constEnd()) {
            m_configs[*it] = c;
        } else {
            firstIndex.insert(c.server, m_configs.size());
            m_configs.append(c);
        }
    }
    m_managedServers = newKeys;

    if (m_configs.isEmpty()) {
        m_activeIndex = -1;
    } else if (activeServer) {
        const auto it = firstIndex.constFind(*activeServer);
        m_activeIndex = it != firstIndex.constEnd() ? static_cast<int>(*it) : 0;
    } else if (m_activeIndex < 0) {
        m_activeIndex = 0;
    }

    m_latencies.clear();
    for (qsizetype i = 0; i < m_configs.size(); ++i) {
        const auto it = latencyByServer.constFind(m_configs.at(i).server);
        if (it != latencyByServer.constEnd())
            m_latencies.insert(static_cast<int>(i), *it);
    }
    sortByFavorites();
    m_prefs.setStringList(kManaged, QStringList(m_managedServers.begin(), m_managedServers.end()));
    persist();
    emit changed();
    const std::optional<TunnelConfig> nowActive = activeConfig();
    if (activeServer && nowActive && nowActive->server != *activeServer)
        emit activeServerReplaced(nowActive->server);
    QCoro::connect(pingAllServers(), this, [] {});
}

void TunnelProvider::sortByFavorites()
{
    if (m_configs.isEmpty() || m_favouriteServers.isEmpty())
        return;
    QList<int> order; // new position -> old index
    order.reserve(m_configs.size());
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantFavourite = pass == 0;
        for (int i = 0; i < m_configs.size(); ++i) {
            if (m_favouriteServers.contains(m_configs.at(i).server) == wantFavourite)
                order.append(i);
        }
    }
    QList<TunnelConfig> sorted;
    sorted.reserve(m_configs.size());
    QHash<int, int> latencies;
    int active = -1;
    for (int newIndex = 0; newIndex < order.size(); ++newIndex) {
        const int oldIndex = order.at(newIndex);
        sorted.append(m_configs.at(oldIndex));
        if (m_latencies.contains(oldIndex))
            latencies.insert(newIndex, m_latencies.value(oldIndex));
        if (oldIndex == m_activeIndex)
            active = newIndex;
    }
    m_configs = sorted;
    m_latencies = latencies;
    if (active >= 0)
        m_activeIndex = active;
}

void TunnelProvider::resetAccountState()
{
    m_configs.clear();
    m_favouriteServers.clear();
    m_managedServers.clear();
    m_latencies.clear();
    m_activeIndex = -1;
    for (const QString &key : {kSavedConfigs, kActiveIndex, kFavourites, kManaged})
        m_prefs.remove(key);
    emit changed();
}

QCoro::Task<void> TunnelProvider::pingAllServers()
{
    QPointer<TunnelProvider> self(this);
    const QList<TunnelConfig> snapshot = m_configs;
    for (int i = 0; i < snapshot.size(); ++i) {
        const TunnelConfig c = snapshot.at(i);
        int latency = -1;
        try {
            auto test = m_bridge.testConnection(c.server, c.sni, c.fingerprint, c.psk, c.transport);
            const auto outcome = co_await TaskTimeout::await(std::move(test), m_timing.pingLimit);
            const ConnectionTestResult result = outcome.value_or(ConnectionTestResult{-1, QStringLiteral("timeout")});
            latency = result.error && !result.error->isEmpty() ? -1 : result.latencyMs;
        } catch (const std::exception &e) {
            consoleLog(kTag + QStringLiteral("ping server %1 failed: ").arg(i) + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        // The list may have changed while the test ran: only a result for
        // the same server at the same place is kept.
        if (i < m_configs.size() && m_configs.at(i).server == c.server)
            m_latencies.insert(i, latency);
        emit changed();
    }
}

// ---- setters ------------------------------------------------------------------

void TunnelProvider::setDesktopVpnEnabled(bool value)
{
    m_desktopVpnEnabled = value;
    emit changed();
    m_prefs.setBool(kDesktopVpn, value);
}

QCoro::Task<void> TunnelProvider::setKillSwitch(bool value)
{
    m_killSwitch = value;
    emit changed();
    m_prefs.setBool(kKillSwitch, value);
    if (m_state == TunnelState::Connected) {
        try {
            co_await m_bridge.setKillSwitch(value);
        } catch (const std::exception &e) {
            consoleLog(kTag + QStringLiteral("kill switch update failed: ") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> TunnelProvider::setDnsUpstream(QString value)
{
    m_dnsUpstream = value;
    emit changed();
    m_prefs.setString(kDnsUpstream, value);
    if (m_state == TunnelState::Connected) {
        try {
            co_await m_bridge.setDnsUpstream(value);
        } catch (const std::exception &e) {
            consoleLog(kTag + QStringLiteral("DNS upstream update failed: ") + QString::fromUtf8(e.what()));
        }
    }
}

void TunnelProvider::setDisableIPv6(bool value)
{
    m_disableIpv6 = value;
    emit changed();
    m_prefs.setBool(kDisableIpv6, value);
}

void TunnelProvider::setSystemKillSwitch(bool value)
{
    m_systemKillSwitch = value;
    emit changed();
    m_prefs.setBool(kSystemKillSwitch, value);
}

void TunnelProvider::setAutoConnect(bool value)
{
    m_autoConnect = value;
    emit changed();
    m_prefs.setBool(kAutoConnect, value);
}

void TunnelProvider::setTlsFingerprintOverride(const QString &value)
{
    m_tlsFingerprintOverride = value;
    emit changed();
    if (value.isEmpty())
        m_prefs.remove(kFingerprintOverride);
    else
        m_prefs.setString(kFingerprintOverride, value);
}

QCoro::Task<void> TunnelProvider::setAutostart(bool value)
{
    const bool old = m_autostart;
    m_autostart = value;
    emit changed();
    QPointer<TunnelProvider> self(this);
    std::optional<QString> error;
    try {
        // Not one conditional expression with a co_await in each branch:
        // GCC 12 frees the awaited text before the assignment copies it.
        if (value)
            error = co_await m_bridge.installAutostart();
        else
            error = co_await m_bridge.uninstallAutostart();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!error) {
        m_prefs.setBool(kAutostart, value);
        co_return;
    }
    m_autostart = old;
    m_lastError = *error;
    emit changed();
}

void TunnelProvider::setKillSwitchFromUi(bool value)
{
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

// ---- QML views ------------------------------------------------------------------

QVariantList TunnelProvider::configsForQml() const
{
    QVariantList out;
    out.reserve(m_configs.size());
    for (const TunnelConfig &c : m_configs) {
        QVariantMap m;
        m.insert(QStringLiteral("server"), c.server);
        m.insert(QStringLiteral("label"), configLabel(c.server));
        m.insert(QStringLiteral("transport"), c.transport);
        m.insert(QStringLiteral("sni"), c.sni);
        m.insert(QStringLiteral("managed"), m_managedServers.contains(c.server));
        m.insert(QStringLiteral("favourite"), m_favouriteServers.contains(c.server));
        out.append(m);
    }
    return out;
}

QVariantList TunnelProvider::latenciesForQml() const
{
    QVariantList out;
    out.reserve(m_configs.size());
    for (int i = 0; i < m_configs.size(); ++i)
        out.append(m_latencies.contains(i) ? QVariant(m_latencies.value(i)) : QVariant());
    return out;
}
