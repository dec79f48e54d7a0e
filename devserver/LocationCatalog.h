// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

struct CatalogServer {
    QString id;
    QString hostname;
    QString jurisdiction;
    int score = 0;
    bool trafficLogEnabled = false;
    int trafficLogRetentionDays = 0;
    int port = 0; // a loopback port this emulator accepts connections on

    QString host() const;
};

struct CatalogCity {
    QString name;
    std::vector<CatalogServer> servers;
};

struct CatalogCountry {
    QString code;
    QString region;
    std::vector<CatalogCity> cities;
};

// The location choice a configuration request carries in its query.
struct LocationQuery {
    QString country;
    QString city;
    QString serverId;
    QString entryCountry;
    QString entryCity;
    QString entryServerId;
};

// The seeded exit locations: countries, their cities and servers. Fixed after
// start-up, so it is read without a lock.
class LocationCatalog {
public:
    static LocationCatalog seeded();

    int serverCount() const;
    // Gives the servers, in catalogue order, the loopback ports they answer on.
    void assignPorts(const std::vector<int> &ports);

    // The body of "/v1/locations".
    QJsonObject toJson() const;
    // The "nodes" of a configuration for this choice; an unknown or empty
    // choice falls back to the best servers of the catalogue ("auto").
    QJsonArray nodesFor(const LocationQuery &query, QString *mode) const;
    // The entry node the query names, or an empty object.
    QJsonObject entryNodeFor(const LocationQuery &query) const;
    // The first servers, best first; usage figures are drawn from them.
    std::vector<const CatalogServer *> bestServers(int count) const;
    const CatalogCountry *countryOfServer(const QString &serverId) const;

private:
    struct Placed {
        const CatalogCountry *country;
        const CatalogCity *city;
        const CatalogServer *server;
    };

    std::vector<Placed> allServers() const;
    std::vector<Placed> choose(const QString &country, const QString &city, const QString &serverId,
                               QString *mode) const;
    static QJsonObject nodeJson(const Placed &placed);

    std::vector<CatalogCountry> m_countries;
};
