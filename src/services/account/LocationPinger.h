// SPDX-License-Identifier: MIT
#pragma once

#include "LocationCountry.h"
#include "LocationPingerTiming.h"
#include "services/core/ConnectionTestResult.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class HalvexBridge;

// The ping pass of the locations view: a connection test to every server of
// the catalogue that has a host, a few at a time, with the round-trip times
// kept by server id (-1 for a failure or a time-out). One pass at a time;
// destroying the pinger (the view going away) stops the pass after the
// tests already running, and their results are dropped.
class LocationPinger : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pinging READ pinging NOTIFY changed)
public:
    // The catalogue the view shows (normally AccountProvider::ensureLocations).
    using CatalogueSource = std::function<QCoro::Task<QList<LocationCountry>>()>;
    // One connection test to "address:port".
    using ConnectionTester = std::function<QCoro::Task<ConnectionTestResult>(QString host)>;

    LocationPinger(CatalogueSource catalogue, ConnectionTester tester, LocationPingerTiming timing = {},
                   QObject *parent = nullptr);
    // Tests through the core: no SNI, fingerprint, transport or key.
    LocationPinger(CatalogueSource catalogue, HalvexBridge &bridge, LocationPingerTiming timing = {},
                   QObject *parent = nullptr);

    bool pinging() const { return m_pinging; }
    const QHash<QString, int> &pings() const { return m_pings; }
    // For the view: the ping in milliseconds, -1 for a failed test, -2 when
    // the server has not been measured (no chip is shown then).
    Q_INVOKABLE int pingFor(const QString &serverId) const { return m_pings.value(serverId, -2); }

    // One pass; does nothing while one runs. Results of an earlier pass are
    // overwritten server by server.
    QCoro::Task<void> refreshPings();
    Q_INVOKABLE void refreshPingsFromUi();

    // The smallest non-negative ping of the country's servers, if any.
    std::optional<int> bestPing(const LocationCountry &country) const;

signals:
    void changed();

private:
    static QCoro::Task<void> runWorker(QPointer<LocationPinger> self, std::shared_ptr<QList<LocationServer>> servers,
                                       std::shared_ptr<qsizetype> cursor, ConnectionTester tester,
                                       std::chrono::milliseconds limit);
    static QCoro::Task<ConnectionTestResult> testQuietly(ConnectionTester tester, QString host);

    CatalogueSource m_catalogue;
    ConnectionTester m_tester;
    LocationPingerTiming m_timing;
    QHash<QString, int> m_pings;
    bool m_pinging = false;
};
