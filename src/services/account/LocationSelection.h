// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The user's choice of exit (and optional entry) location. Empty means Auto:
// the server picks. In use are three shapes: Auto, a country alone, or a
// country with a city and a server.
struct LocationSelection {
    std::optional<QString> country;
    std::optional<QString> city;
    std::optional<QString> server;
    std::optional<QString> entryCountry;
    std::optional<QString> entryCity;
    std::optional<QString> entryServer;

    bool isEmpty() const;

    // Only the fields that are present, in the order country, city, server,
    // entry_country, entry_city, entry_server.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    // Each key a string or null; throws ResponseTypeException for any other type.
    static LocationSelection fromJson(const QJsonObject &json);

    // The configuration request's query parameters, in order, each only when
    // present and not empty. The server fields are spelled "server_id" and
    // "entry_server_id" there.
    QList<std::pair<QString, QString>> queryParameters() const;

    bool operator==(const LocationSelection &) const = default;
};
