// SPDX-License-Identifier: MIT
#include "SavedConfigsModel.h"

#include "services/storage/PreferencesStore.h"
#include "services/tunnel/SavedConfigList.h"
#include "util/ConsoleLog.h"

namespace {
const QString kTag = QStringLiteral("[tunnel_provider] ");

const QString kSavedConfigs = QStringLiteral("saved_configs");
const QString kActiveIndex = QStringLiteral("active_config_index");
const QString kFavourites = QStringLiteral("favorite_configs");
const QString kManaged = QStringLiteral("managed_config_keys");
// Where an unreadable configuration list is kept before anything can
// overwrite it, so no configuration is lost for good.
const QString kUnreadableBackup = QStringLiteral("saved_configs_unreadable_backup");

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}
} // namespace

SavedConfigsModel::SavedConfigsModel(PreferencesStore &prefs, QObject *parent)
    : QAbstractListModel(parent), m_prefs(prefs)
{
}

int SavedConfigsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SavedConfigsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TunnelConfig &c = m_configs.at(index.row());
    switch (role) {
    case ServerRole:
        return c.server;
    case Qt::DisplayRole:
    case LabelRole:
        return label(c.server);
    case TransportRole:
        return c.transport;
    case SniRole:
        return c.sni;
    case ManagedRole:
        return m_managedServers.contains(c.server);
    case FavouriteRole:
        return m_favouriteServers.contains(c.server);
    case LatencyRole: {
        const auto it = m_latencies.constFind(index.row());
        return it != m_latencies.constEnd() ? QVariant(*it) : QVariant();
    }
    case ActiveRole:
        return index.row() == m_activeIndex;
    default:
        return {};
    }
}

QHash<int, QByteArray> SavedConfigsModel::roleNames() const
{
    return {{ServerRole, "server"},   {LabelRole, "label"},     {TransportRole, "transport"},
            {SniRole, "sni"},         {ManagedRole, "managed"}, {FavouriteRole, "favourite"},
            {LatencyRole, "latency"}, {ActiveRole, "active"}};
}

QString SavedConfigsModel::label(const QString &server)
{
    // The whole address: configurations on one host differ by their port.
    return server;
}

std::optional<TunnelConfig> SavedConfigsModel::active() const
{
    if (m_activeIndex >= 0 && m_activeIndex < m_configs.size())
        return m_configs.at(m_activeIndex);
    return std::nullopt;
}

QString SavedConfigsModel::activeServer() const
{
    const std::optional<TunnelConfig> c = active();
    return c ? c->server : QString();
}

QString SavedConfigsModel::activeSni() const
{
    const std::optional<TunnelConfig> c = active();
    return c ? c->sni : QString();
}

QString SavedConfigsModel::activeTransport() const
{
    const std::optional<TunnelConfig> c = active();
    return c ? c->transport : QString();
}

QVariant SavedConfigsModel::activeLatency() const
{
    const auto it = m_latencies.constFind(m_activeIndex);
    return hasActive() && it != m_latencies.constEnd() ? QVariant(*it) : QVariant();
}

void SavedConfigsModel::notifyRow(int row, const QList<int> &roles)
{
    if (row < 0 || row >= m_configs.size())
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

// ---- load -----------------------------------------------------------------------

QString SavedConfigsModel::load()
{
    beginResetModel();
    readList();
    m_favouriteServers = toSet(m_prefs.stringList(kFavourites).value_or(QStringList{}));
    m_managedServers = toSet(m_prefs.stringList(kManaged).value_or(QStringList{}));
    migrateOldSingleServer();
    resolveActiveIndex();
    // Taken before sorting: "the first" is the first as stored.
    QString dns;
    if (const std::optional<TunnelConfig> selected = active())
        dns = selected->dnsUpstream;
    else if (!m_configs.isEmpty())
        dns = m_configs.first().dnsUpstream;
    sortByFavourites();
    endResetModel();
    emit changed();
    return dns;
}

// Reads "saved_configs" forgivingly: an entry that cannot be read is
// skipped and logged, and the original text is kept aside before any later
// save can overwrite it.
void SavedConfigsModel::readList()
{
    m_configs.clear();
    m_latencies.clear();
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

void SavedConfigsModel::migrateOldSingleServer()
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

void SavedConfigsModel::resolveActiveIndex()
{
    const std::optional<qint64> stored = m_prefs.integer(kActiveIndex);
    const int fallback = m_configs.isEmpty() ? -1 : 0;
    int index = stored ? static_cast<int>(*stored) : fallback;
    if (index >= m_configs.size())
        index = fallback;
    m_activeIndex = index;
}

// ---- changes ----------------------------------------------------------------------

void SavedConfigsModel::persist()
{
    m_prefs.setString(kSavedConfigs, QString::fromUtf8(SavedConfigList::write(m_configs)));
    m_prefs.setInt(kActiveIndex, m_activeIndex);
}

void SavedConfigsModel::select(int index)
{
    if (index < 0 || index >= m_configs.size())
        return;
    const int before = m_activeIndex;
    m_activeIndex = index;
    m_prefs.setInt(kActiveIndex, index);
    notifyRow(before, {ActiveRole});
    notifyRow(index, {ActiveRole});
    emit changed();
}

QString SavedConfigsModel::add(const TunnelConfig &config)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_configs.append(config);
    endInsertRows();
    if (m_activeIndex < 0) {
        m_activeIndex = 0;
        notifyRow(0, {ActiveRole});
    }
    persist();
    emit changed();
    return m_prefs.writeStatus().failure();
}

// The account's configurations replace the ones it delivered before: a
// managed server it no longer delivers goes, one with the server of an
// existing configuration replaces the first such in place (and makes it
// managed), others are appended. The user's own configurations stay; the
// selection and the latencies follow their servers.
void SavedConfigsModel::syncManaged(const QList<TunnelConfig> &incoming)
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
    const std::optional<QString> activeServer = active() ? std::optional<QString>(active()->server) : std::nullopt;

    beginResetModel();
    m_configs.removeIf(
        [&](const TunnelConfig &c) { return m_managedServers.contains(c.server) && !newKeys.contains(c.server); });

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
    sortByFavourites();
    endResetModel();
    m_prefs.setStringList(kManaged, QStringList(m_managedServers.begin(), m_managedServers.end()));
    persist();
    emit changed();
}

// Favourites first, each group in its previous order; the selection and
// the latencies move with their configurations.
void SavedConfigsModel::sortByFavourites()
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
    int activeRow = -1;
    for (int newIndex = 0; newIndex < order.size(); ++newIndex) {
        const int oldIndex = order.at(newIndex);
        sorted.append(m_configs.at(oldIndex));
        if (m_latencies.contains(oldIndex))
            latencies.insert(newIndex, m_latencies.value(oldIndex));
        if (oldIndex == m_activeIndex)
            activeRow = newIndex;
    }
    m_configs = sorted;
    m_latencies = latencies;
    if (activeRow >= 0)
        m_activeIndex = activeRow;
}

void SavedConfigsModel::reset()
{
    beginResetModel();
    m_configs.clear();
    m_favouriteServers.clear();
    m_managedServers.clear();
    m_latencies.clear();
    m_activeIndex = -1;
    endResetModel();
    for (const QString &key : {kSavedConfigs, kActiveIndex, kFavourites, kManaged})
        m_prefs.remove(key);
    emit changed();
}

void SavedConfigsModel::setLatency(int row, const QString &server, int latencyMs)
{
    if (row >= 0 && row < m_configs.size() && m_configs.at(row).server == server) {
        m_latencies.insert(row, latencyMs);
        notifyRow(row, {LatencyRole});
    }
    // Notified either way, as each ping always has.
    emit changed();
}
