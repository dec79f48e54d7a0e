// SPDX-License-Identifier: MIT
#include "LocationCatalog.h"

#include <algorithm>
#include <set>

namespace {

// Builds a fixed catalogue of countries, cities and servers from a built-in table and answers
// location choices from it. Seeding gives every server an id but no port; ports come in a later
// pass, and until then the host strings end in port 0. Queries flatten the tree into pointers into
// the catalogue, then filter and sort those, so the tree must stay unchanged while such pointers
// are in use. This constant caps how many nodes one choice returns.
constexpr int NodesPerChoice = 3;

// The suffix is the last part of the server id, so it must be unique among servers that share a
// country code and city tag.
struct SeedServer {
    const char *suffix;
    int score;
    int retentionDays; // 0: the server keeps no traffic log
};

struct SeedCity {
    const char *name;
    const char *tag;
    std::vector<SeedServer> servers;
};

struct SeedCountry {
    const char *code;
    const char *region;
    std::vector<SeedCity> cities;
};

// Built on the first call and then shared. The order of the table is the catalogue order, which
// decides which port each server receives and which of two equal scores comes first.
const std::vector<SeedCountry> &seedCountries()
{
    static const std::vector<SeedCountry> countries = {
        {"NL", "europe", {{"Amsterdam", "ams", {{"01", 95, 0}, {"02", 88, 0}}}}},
        {"DE", "europe", {{"Frankfurt", "fra", {{"01", 92, 0}, {"02", 85, 0}}}, {"Berlin", "ber", {{"01", 78, 0}}}}},
        {"CH", "europe", {{"Zurich", "zrh", {{"01", 91, 0}}}}},
        {"FI", "europe", {{"Helsinki", "hel", {{"01", 90, 0}}}}},
        {"SE", "europe", {{"Stockholm", "sto", {{"01", 83, 0}}}}},
        {"FR", "europe", {{"Paris", "par", {{"01", 81, 0}}}}},
        {"GB", "europe", {{"London", "lon", {{"01", 74, 7}, {"02", 66, 0}}}}},
        {"PL", "europe", {{"Warsaw", "waw", {{"01", 72, 0}}}}},
        {"EE", "europe", {{"Tallinn", "tll", {{"01", 69, 0}}}}},
        {"TR", "europe", {{"Istanbul", "ist", {{"01", 58, 0}}}}},
        {"KZ", "central_asia", {{"Almaty", "ala", {{"01", 64, 0}}}, {"Astana", "nqz", {{"01", 55, 0}}}}},
        {"US", "north_america", {{"New York", "nyc", {{"01", 80, 14}}}, {"Los Angeles", "lax", {{"01", 71, 14}}}}},
        {"CA", "north_america", {{"Toronto", "yyz", {{"01", 76, 0}}}}},
        {"JP", "asia", {{"Tokyo", "tyo", {{"01", 62, 0}}}}},
        {"SG", "asia", {{"Singapore", "sin", {{"01", 45, 0}}}}},
    };
    return countries;
}

// "none", "all" or "mixed" over the servers given.
template<typename Servers>
QString logStatus(const Servers &servers)
{
    int logging = 0;
    int total = 0;
    for (const CatalogServer *server : servers) {
        ++total;
        logging += server->trafficLogEnabled ? 1 : 0;
    }
    // An empty set also ends here. For GB one of two servers keeps a log, so the answer is
    // "mixed"; for US both do, so it is "all".
    if (logging == 0)
        return QStringLiteral("none");
    return logging == total ? QStringLiteral("all") : QStringLiteral("mixed");
}

// Works on a city's or a country's servers alike. For GB, with scores 74 and 66 and retentions 7
// and 0, it gives two nodes, best score 74, status "mixed" and retention 7. An empty set gives
// zeros and "none".
template<typename Servers>
QJsonObject summary(const Servers &servers)
{
    int best = 0;
    int retention = 0;
    for (const CatalogServer *server : servers) {
        best = std::max(best, server->score);
        retention = std::max(retention, server->trafficLogRetentionDays);
    }
    return {{"node_count", static_cast<int>(servers.size())},
            {"best_score", best},
            {"traffic_log_status", logStatus(servers)},
            {"traffic_log_max_retention_days", retention}};
}

} // namespace

QString CatalogServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

LocationCatalog LocationCatalog::seeded()
{
    LocationCatalog catalog;
    for (const SeedCountry &seedCountry : seedCountries()) {
        CatalogCountry country{QString::fromLatin1(seedCountry.code), QString::fromLatin1(seedCountry.region), {}};
        for (const SeedCity &seedCity : seedCountry.cities) {
            CatalogCity city{QString::fromLatin1(seedCity.name), {}};
            for (const SeedServer &seedServer : seedCity.servers) {
                CatalogServer server;
                // Country code in lower case, city tag and suffix: NL, "ams" and "01" give
                // "nl-ams-01". The host name is derived from this id, so the id has to be set
                // first.
                server.id =
                    QStringLiteral("%1-%2-%3")
                        .arg(country.code.toLower(), QLatin1String(seedCity.tag), QLatin1String(seedServer.suffix));
                server.hostname = server.id + QStringLiteral(".nodes.halvex.test");
                server.jurisdiction = country.code;
                server.score = seedServer.score;
                // The flag is derived from the retention days, so the two cannot disagree in a
                // seeded server.
                server.trafficLogEnabled = seedServer.retentionDays > 0;
                server.trafficLogRetentionDays = seedServer.retentionDays;
                city.servers.push_back(server);
            }
            country.cities.push_back(city);
        }
        catalog.m_countries.push_back(country);
    }
    return catalog;
}

int LocationCatalog::serverCount() const
{
    return static_cast<int>(allServers().size());
}

void LocationCatalog::assignPorts(const std::vector<int> &ports)
{
    // One index runs across all countries and cities, so ports are handed out in the same order as
    // allServers lists the servers. When the list is too short the remaining servers get port 0;
    // surplus ports are ignored.
    std::size_t next = 0;
    for (CatalogCountry &country : m_countries) {
        for (CatalogCity &city : country.cities) {
            for (CatalogServer &server : city.servers)
                server.port = next < ports.size() ? ports[next++] : 0;
        }
    }
}

QJsonObject LocationCatalog::toJson() const
{
    QJsonArray countries;
    for (const CatalogCountry &country : m_countries) {
        // Collected across the cities, because the country's figures are computed from its servers
        // and not from the city summaries.
        std::vector<const CatalogServer *> countryServers;
        QJsonArray cities;
        for (const CatalogCity &city : country.cities) {
            std::vector<const CatalogServer *> cityServers;
            QJsonArray servers;
            for (const CatalogServer &server : city.servers) {
                cityServers.push_back(&server);
                countryServers.push_back(&server);
                servers.append(QJsonObject{{"id", server.id},
                                           {"host", server.host()},
                                           {"hostname", server.hostname},
                                           {"score", server.score},
                                           {"jurisdiction", server.jurisdiction},
                                           {"traffic_log_enabled", server.trafficLogEnabled},
                                           {"traffic_log_retention_days", server.trafficLogRetentionDays}});
            }
            // The summary supplies the base object, and the city's own keys are added to it.
            QJsonObject cityJson = summary(cityServers);
            cityJson.insert(QLatin1String("name"), city.name);
            cityJson.insert(QLatin1String("servers"), servers);
            cities.append(cityJson);
        }
        QJsonObject countryJson = summary(countryServers);
        countryJson.insert(QLatin1String("code"), country.code);
        countryJson.insert(QLatin1String("region"), country.region);
        countryJson.insert(QLatin1String("cities"), cities);
        countries.append(countryJson);
    }
    return {{"countries", countries}};
}

// The mode pointer must not be null, since choose writes through it on every path.
QJsonArray LocationCatalog::nodesFor(const LocationQuery &query, QString *mode) const
{
    QJsonArray nodes;
    for (const Placed &placed : choose(query.country, query.city, query.serverId, mode))
        nodes.append(nodeJson(placed));
    return nodes;
}

QJsonObject LocationCatalog::entryNodeFor(const LocationQuery &query) const
{
    // An entry city alone does not count as a request for an entry node, because choose looks at a
    // city only together with a country.
    if (query.entryCountry.isEmpty() && query.entryServerId.isEmpty())
        return {};
    QString mode;
    const std::vector<Placed> chosen = choose(query.entryCountry, query.entryCity, query.entryServerId, &mode);
    // Mode "auto" means that the named entry was not found. Unlike nodesFor, this gives an empty
    // object then instead of a node nobody asked for.
    if (chosen.empty() || mode == QLatin1String("auto"))
        return {};
    return nodeJson(chosen.front());
}

std::vector<const CatalogServer *> LocationCatalog::bestServers(int count) const
{
    std::vector<Placed> all = allServers();
    // The sort is stable, so servers with equal scores keep their catalogue order and repeated
    // calls give the same list.
    std::stable_sort(all.begin(), all.end(),
                     [](const Placed &a, const Placed &b) { return a.server->score > b.server->score; });
    std::vector<const CatalogServer *> out;
    for (const Placed &placed : all) {
        // A count of zero or less gives an empty list, and one beyond the catalogue size gives
        // every server.
        if (static_cast<int>(out.size()) >= count)
            break;
        out.push_back(placed.server);
    }
    return out;
}

// Compares the id exactly, including case, whereas choose ignores case. The result points into the
// catalogue and is null for an unknown id.
const CatalogCountry *LocationCatalog::countryOfServer(const QString &serverId) const
{
    for (const Placed &placed : allServers()) {
        if (placed.server->id == serverId)
            return placed.country;
    }
    return nullptr;
}

// The pointers refer to elements of m_countries, so they hold only as long as this catalogue lives
// and its vectors are not changed.
std::vector<LocationCatalog::Placed> LocationCatalog::allServers() const
{
    std::vector<Placed> out;
    for (const CatalogCountry &country : m_countries) {
        for (const CatalogCity &city : country.cities) {
            for (const CatalogServer &server : city.servers)
                out.push_back({&country, &city, &server});
        }
    }
    return out;
}

// Tries the most specific choice first: the server id, then the country with an optional city,
// then the automatic pick. A step that finds nothing falls through to the next, and the mode tells
// the caller which one succeeded.
std::vector<LocationCatalog::Placed> LocationCatalog::choose(const QString &country, const QString &city,
                                                             const QString &serverId, QString *mode) const
{
    const std::vector<Placed> all = allServers();
    const auto byScore = [](const Placed &a, const Placed &b) { return a.server->score > b.server->score; };

    // A known id wins even if the country given is a different one; an unknown id still lets the
    // country decide.
    if (!serverId.isEmpty()) {
        for (const Placed &placed : all) {
            if (placed.server->id.compare(serverId, Qt::CaseInsensitive) == 0) {
                *mode = QStringLiteral("server");
                return {placed};
            }
        }
    }
    if (!country.isEmpty()) {
        std::vector<Placed> matching;
        for (const Placed &placed : all) {
            if (placed.country->code.compare(country, Qt::CaseInsensitive) != 0)
                continue;
            // The city narrows the country. DE with "Berlin" leaves only the server scored 78,
            // while DE with an unknown city leaves none and so ends in "auto", not in the whole
            // country.
            if (!city.isEmpty() && placed.city->name.compare(city, Qt::CaseInsensitive) != 0)
                continue;
            matching.push_back(placed);
        }
        if (!matching.empty()) {
            std::stable_sort(matching.begin(), matching.end(), byScore);
            // Cut only after sorting, so that the best ones stay.
            if (matching.size() > NodesPerChoice)
                matching.resize(NodesPerChoice);
            *mode = city.isEmpty() ? QStringLiteral("country") : QStringLiteral("city");
            return matching;
        }
    }

    // Auto: the best server of each of the best countries.
    std::vector<Placed> sorted = all;
    std::stable_sort(sorted.begin(), sorted.end(), byScore);
    std::vector<Placed> chosen;
    std::set<QString> countriesTaken;
    for (const Placed &placed : sorted) {
        if (chosen.size() >= NodesPerChoice)
            break;
        // The insertion succeeds only for a country's first server, which is its best because the
        // list is sorted. The seeded scores give NL with 95, DE with 92 and CH with 91.
        if (countriesTaken.insert(placed.country->code).second)
            chosen.push_back(placed);
    }
    *mode = QStringLiteral("auto");
    return chosen;
}

QJsonObject LocationCatalog::nodeJson(const Placed &placed)
{
    return {{"id", placed.server->id},         {"host", placed.server->host()}, {"hostname", placed.server->hostname},
            {"country", placed.country->code}, {"city", placed.city->name},     {"score", placed.server->score}};
}
