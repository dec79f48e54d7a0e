// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCatalog.h"
#include "Records.h"
#include "StreamSubscription.h"

#include <QJsonObject>

#include <string>

// The configuration object of "/v1/me/config" and its entity tag.
class AccountConfig {
public:
    static constexpr int ValidityDays = 30;

    static QJsonObject build(const Account &account, const LocationCatalog &catalog, const LocationQuery &query);
    // A strong tag over the exact bytes of the configuration, quoted.
    static QString entityTag(const QJsonObject &config);
    // Whether an If-None-Match header names this tag (or is "*").
    static bool ifNoneMatchHits(const std::string &header, const QString &tag);
    // Stamps a change: raises the revision and sets the issue time.
    static void markChanged(Account &account, const QDateTime &now);
    // The stream event that announces the account's current configuration.
    static StreamEvent changeEvent(const Account &account);
};
