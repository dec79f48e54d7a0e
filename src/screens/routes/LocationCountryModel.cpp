// SPDX-License-Identifier: MIT
#include "LocationCountryModel.h"

#include <algorithm>

namespace {

// Turns the account's nested catalogue of countries, cities and servers into flat rows for the
// view. `setCatalogue` sorts the countries, flattens each one's servers together with their pings,
// fills the country's server model and then replaces the country rows. Server models are kept by
// country code in `m_servers` and reused between calls, so a view holding one sees its rows change
// in place; models of countries that left are dropped last.
QList<LocationServerEntry> serverEntries(const LocationCountry &country, const QHash<QString, int> &pings)
{
    QList<LocationServerEntry> entries;
    for (const LocationCity &city : country.cities) {
        for (const LocationServer &server : city.servers) {
            entries.append({server.id, city.name, server.host, server.hostname, server.score, server.jurisdiction,
                            pings.value(server.id, -2)});
        }
    }
    return entries;
}

int bestPing(const QList<LocationServerEntry> &servers)
{
    int best = -2;
    for (const LocationServerEntry &server : servers) {
        // Negative values are failures or missing pings and never win, while 0 counts as a ping.
        // Pings of 80, -1 and 42 give 42; -1 and -2 alone give -2.
        if (server.ping >= 0 && (best < 0 || server.ping < best))
            best = server.ping;
    }
    return best;
}

} // namespace

LocationCountryModel::LocationCountryModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> LocationCountryModel::roleNames() const
{
    return {{CodeRole, "code"},           {NodeCountRole, "nodeCount"},
            {BestScoreRole, "bestScore"}, {ServerCountRole, "serverCount"},
            {BestPingRole, "bestPing"},   {ServersRole, "servers"}};
}

QVariant LocationCountryModel::roleValue(int index, int role) const
{
    const LocationCountryEntry &row = m_rows.at(index);
    switch (role) {
    case CodeRole:
        return row.code;
    case NodeCountRole:
        return row.nodeCount;
    case BestScoreRole:
        return row.bestScore;
    case ServerCountRole:
        return row.serverCount;
    case BestPingRole:
        return row.bestPing;
    case ServersRole:
        // The row itself holds no pointer; the model is looked up by the row's code.
        return QVariant::fromValue(m_servers.value(row.code));
    default:
        return {};
    }
}

void LocationCountryModel::setCatalogue(const QList<LocationCountry> &catalogue, const QHash<QString, int> &pings)
{
    QList<LocationCountry> sorted = catalogue;
    // Stable, so countries with equal scores keep their catalogue order and do not swap places
    // when only pings change.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LocationCountry &a, const LocationCountry &b) { return a.bestScore > b.bestScore; });
    QList<LocationCountryEntry> rows;
    for (const LocationCountry &country : std::as_const(sorted)) {
        const QList<LocationServerEntry> servers = serverEntries(country, pings);
        // The server model exists before the row that hands it out.
        serverModel(country.code)->replaceRows(servers);
        rows.append({country.code, country.nodeCount, country.bestScore, int(servers.size()), bestPing(servers)});
    }
    replaceRows(rows);
    // After the rows are replaced, so no listed row refers to a country whose model has left the
    // hash.
    dropServerModelsNotIn(sorted);
}

LocationServerModel *LocationCountryModel::serverModel(const QString &code)
{
    // A reference to the hash slot: an unknown code inserts a null pointer, and the assignment
    // below fills that same slot. The model is a child of this one, so it is also freed with it.
    LocationServerModel *&model = m_servers[code];
    if (!model)
        model = new LocationServerModel(this);
    return model;
}

void LocationCountryModel::dropServerModelsNotIn(const QList<LocationCountry> &catalogue)
{
    QSet<QString> kept;
    for (const LocationCountry &country : catalogue)
        kept.insert(country.code);
    m_servers.removeIf([&kept](const std::pair<const QString &, LocationServerModel *&> &entry) {
        if (kept.contains(entry.first))
            return false;
        // Later: a delegate of the removed row may still hold it this turn.
        entry.second->deleteLater();
        return true;
    });
}
