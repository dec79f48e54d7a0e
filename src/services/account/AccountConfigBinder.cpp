// SPDX-License-Identifier: MIT
#include "AccountConfigBinder.h"

#include "AccountProvider.h"
#include "JsonFields.h"
#include "ResponseTypeException.h"
#include "services/system/AppLifecycle.h"
#include "services/tunnel/TunnelProvider.h"
#include "util/ConsoleLog.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

// Runs a task nobody waits for; a failure of it is of no consequence here.
QCoro::Task<void> quietly(QCoro::Task<void> task)
{
    // The catch-all matters because startDetached() drops the outer task, which leaves no caller
    // to receive an exception.
    try {
        co_await task;
    } catch (...) {
    }
}

// A QCoro task runs from the call on and continues after its handle is destroyed. quietly() holds
// the inner task in its own coroutine frame until that ends.
void startDetached(QCoro::Task<void> &&task)
{
    [[maybe_unused]] QCoro::Task<void> dropped = quietly(std::move(task));
}

bool tunnelUp(const TunnelProvider &tunnel)
{
    return tunnel.state() == TunnelState::Connected || tunnel.state() == TunnelState::Connecting;
}

// The tunnel holder lives for the whole process; the binder may not.
QCoro::Task<void> moveTunnelTo(TunnelProvider &tunnel, std::optional<TunnelConfig> wanted)
{
    try {
        co_await tunnel.disconnectTunnel();
        // Only while the same configuration is still the one to use: a newer
        // hand-off meanwhile runs its own move.
        if (wanted && tunnel.activeConfig() == wanted)
            co_await tunnel.connectTunnel();
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[account] moving the tunnel to the account's new configuration failed: %1\n")
                       .arg(QString::fromUtf8(error.what())));
    }
}

[[noreturn]] void wrongType(const QString &what)
{
    throw ResponseTypeException(QStringLiteral("configuration %1").arg(what));
}

// A string value or none for absent and null; another type is an error.
std::optional<QString> stringOrNone(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(QStringLiteral("\"%1\" must be a string").arg(key));
    return value.toString();
}

// A wrong type throws instead of reading as none, so a malformed "tunnel" is not mistaken for an
// account without one.
std::optional<QJsonObject> objectOrNone(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        wrongType(QStringLiteral("\"%1\" must be an object").arg(key));
    return value.toObject();
}

QList<QJsonObject> nodesOf(const QJsonObject &config)
{
    const QJsonValue value = config.value(QStringLiteral("nodes"));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        wrongType(QStringLiteral("\"nodes\" must be a list"));
    QList<QJsonObject> nodes;
    const QJsonArray nodeArray = value.toArray();
    for (const QJsonValue &node : nodeArray) {
        if (!node.isObject())
            wrongType(QStringLiteral("node must be an object"));
        nodes.append(node.toObject());
    }
    return nodes;
}

// "host", else "address", else "listen_addr": the first one present wins,
// even when it is empty.
std::optional<QString> nodeAddress(const QJsonObject &node)
{
    // With "host" empty and "address" filled, the result is the empty host, and toTunnelConfigs()
    // then leaves the node out.
    for (const QString &key : {QStringLiteral("host"), QStringLiteral("address"), QStringLiteral("listen_addr")}) {
        if (std::optional<QString> value = stringOrNone(node, key))
            return value;
    }
    return std::nullopt;
}

// The text a value takes in the change tag; absent and null read "null".
QString tagText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles. 5.0 equals its truncated value and reads "5"; 1.5 does
        // not, and is written with 17 significant digits, enough to tell any two doubles apart.
        const std::optional<qint64> whole = JsonFields::truncatedInteger(number);
        if (whole && static_cast<double>(*whole) == number)
            return QString::number(*whole);
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace

AccountConfigBinder::AccountConfigBinder(AccountProvider &account, TunnelProvider &tunnel, AppLifecycle &lifecycle,
                                         AccountConfigBinderTiming timing, QObject *parent)
    : QObject(parent), m_account(account), m_tunnel(tunnel), m_lifecycle(lifecycle), m_timing(timing),
      m_missingRetry(timing.firstMissingRetry)
{
    m_missingHoldBack.setSingleShot(true);
    connect(&m_account, &AccountProvider::changed, this, &AccountConfigBinder::applyIfReady);
    connect(&m_tunnel, &TunnelProvider::changed, this, &AccountConfigBinder::applyIfReady);
    connect(&m_lifecycle, &AppLifecycle::stateChanged, this, &AccountConfigBinder::onLifecycleState);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { startDetached(m_account.refreshConfig()); });
    m_refreshTimer.start(timing.refreshPeriod);
}

AccountConfigBinder::~AccountConfigBinder()
{
    // The lifecycle goes first, so that a return to the foreground cannot start the stream again
    // once it has been stopped.
    disconnect(&m_lifecycle, nullptr, this, nullptr);
    m_refreshTimer.stop();
    m_account.stopConfigStream();
    disconnect(&m_account, nullptr, this, nullptr);
    disconnect(&m_tunnel, nullptr, this, nullptr);
}

void AccountConfigBinder::start()
{
    applyIfReady();
    startDetached(m_account.refreshConfig());
    m_account.startConfigStream();
}

void AccountConfigBinder::onLifecycleState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        // The stream is stopped during suspension, so what changed meanwhile is fetched here, and
        // the stream is started again below.
        startDetached(m_account.refreshConfig());
        startDetached(m_account.pullMe());
        m_account.refreshSubscription();
        m_account.startConfigStream();
        return;
    case Qt::ApplicationSuspended:
        m_account.stopConfigStream();
        return;
    case Qt::ApplicationInactive:
    case Qt::ApplicationHidden:
        // Losing focus or being minimised keeps the stream.
        return;
    }
}

QCoro::Task<void> AccountConfigBinder::fetchMissingConfig()
{
    // The tunnel holder notifies every second while connected: without
    // this, each notification would start another fetch.
    if (m_fetchingMissing || m_missingHoldBack.isActive())
        co_return;
    m_fetchingMissing = true;
    // The binder may be destroyed during the await; after that not even m_fetchingMissing may be
    // touched.
    QPointer<AccountConfigBinder> self(this);
    co_await m_account.refreshConfig();
    if (!self)
        co_return;
    m_fetchingMissing = false;
    // Success is judged by whether a configuration is now present, and it puts the wait back to
    // its first length.
    if (m_account.config()) {
        m_missingRetry = m_timing.firstMissingRetry;
        co_return;
    }
    // The current wait is used before it is doubled: a first wait of 2 s with a limit of 10 s
    // would give 2, 4, 8, 10, 10. The timer's end starts nothing itself; the next changed() signal
    // without a configuration does.
    m_missingHoldBack.start(m_missingRetry);
    m_missingRetry = std::min(m_missingRetry * 2, m_timing.lastMissingRetry);
}

QList<TunnelConfig> AccountConfigBinder::toTunnelConfigs(const QJsonObject &config)
{
    const std::optional<QJsonObject> tunnel = objectOrNone(config, QStringLiteral("tunnel"));
    if (!tunnel)
        return {};
    const std::optional<QString> userId = stringOrNone(*tunnel, QStringLiteral("user_id"));
    const std::optional<QString> psk = stringOrNone(*tunnel, QStringLiteral("psk"));
    // An empty list is a valid result, not an error: applyIfReady() hands it over while managed
    // configurations are still present.
    if (!userId || !psk)
        return {};

    QList<TunnelConfig> configs;
    for (const QJsonObject &node : nodesOf(config)) {
        const std::optional<QString> address = nodeAddress(node);
        if (!address || address->isEmpty())
            continue;
        TunnelConfig tunnelConfig; // the standard values for every other field
        tunnelConfig.server = *address;
        tunnelConfig.transport = QStringLiteral("tls");
        // Only an absent or null "hostname" takes the default; an empty string is kept.
        tunnelConfig.sni = stringOrNone(node, QStringLiteral("hostname")).value_or(TunnelConfig::defaultSni());
        tunnelConfig.fingerprint = QStringLiteral("chrome");
        tunnelConfig.userId = *userId;
        tunnelConfig.psk = *psk;
        configs.append(tunnelConfig);
    }
    return configs;
}

QString AccountConfigBinder::changeTagFor(const QJsonObject &config)
{
    QStringList addresses;
    const QJsonValue nodes = config.value(QStringLiteral("nodes"));
    const QJsonArray nodeArray = nodes.toArray();
    for (const QJsonValue &node : nodeArray) {
        const QJsonObject fields = node.toObject();
        QJsonValue address = fields.value(QStringLiteral("host"));
        if (address.isUndefined() || address.isNull())
            address = fields.value(QStringLiteral("address"));
        addresses.append(address.isUndefined() || address.isNull() ? QString() : tagText(address));
    }
    std::sort(addresses.begin(), addresses.end());
    return tagText(config.value(QStringLiteral("issued_at"))) + QLatin1Char('|')
           + tagText(config.value(QStringLiteral("expires_at"))) + QLatin1Char('|') + addresses.join(QLatin1Char(','));
}

void AccountConfigBinder::applyIfReady()
{
    if (m_applying)
        return;
    const std::optional<QJsonObject> &config = m_account.config();
    if (!config) {
        startDetached(fetchMissingConfig());
        return;
    }

    QList<TunnelConfig> wanted;
    try {
        wanted = toTunnelConfigs(*config);
    } catch (const std::exception &) {
        // A malformed configuration changes nothing; the next one may be fine.
        return;
    }
    const QList<TunnelConfig> current = m_tunnel.configs();
    const QString tag = changeTagFor(*config);

    const bool allPresent = std::all_of(wanted.begin(), wanted.end(), [&current](const TunnelConfig &w) {
        return std::any_of(current.begin(), current.end(),
                           [&w](const TunnelConfig &c) { return c.server == w.server; });
    });
    const bool noStale = !wanted.isEmpty()
                         || std::none_of(current.begin(), current.end(),
                                         [this](const TunnelConfig &c) { return m_tunnel.isManaged(c.server); });
    if (m_lastAppliedTag == tag && allPresent && noStale)
        return;

    m_applying = true;
    const std::optional<TunnelConfig> activeBefore = m_tunnel.activeConfig();
    try {
        m_tunnel.syncManagedConfigs(wanted);
    } catch (const std::exception &) {
        // The tag stays, so the next notification tries again.
        m_applying = false;
        return;
    }
    m_lastAppliedTag = tag;
    followActiveConfig(activeBefore);
    startDetached(m_tunnel.tryAutoConnect());
    m_applying = false;
    emit handedOff(tag);
}

void AccountConfigBinder::followActiveConfig(const std::optional<TunnelConfig> &before)
{
    const std::optional<TunnelConfig> now = m_tunnel.activeConfig();
    if (!before || now == before || !tunnelUp(m_tunnel))
        return;
    // The running tunnel still uses the configuration it was started with
    // (another server, or a key the account has replaced), while the window
    // and --status name the new one: move the tunnel to what they show.
    startDetached(moveTunnelTo(m_tunnel, now));
    if (now) {
        consoleLog(QStringLiteral("[account] the account's configuration changed the active server to %1: "
                                  "reconnecting\n")
                       .arg(now->server));
        // A new key on the same server is no news to the user.
        if (now->server != before->server)
            emit tunnelFollowing(now->server);
    } else {
        consoleLog(QStringLiteral("[account] the account no longer offers the active server: disconnecting\n"));
        emit tunnelDropped();
    }
}
