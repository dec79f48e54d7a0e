// SPDX-License-Identifier: MIT
#include "LocationPinger.h"

#include "services/core/HalvexBridge.h"
#include "util/TaskTimeout.h"
#include "util/StartDetached.h"

#include <QPointer>

#include <vector>

namespace {

// Measures the catalogue's servers with a group of coroutines on one thread. refreshPings() loads
// the catalogue, flattens it into a list and starts the workers; each takes the next index, runs
// one test under a time limit, stores the result in m_pings and emits changed(). List, cursor and
// tester are handed to the workers instead of being read from the pinger, because a worker may
// outlive it. The QPointer checks after an await notice when that has happened.
QCoro::Task<ConnectionTestResult> testThroughBridge(QPointer<HalvexBridge> bridge, QString host)
{
    if (!bridge)
        co_return ConnectionTestResult{-1, QStringLiteral("error")};
    co_return co_await bridge->testConnection(host, QString(), QString());
}

} // namespace

LocationPinger::LocationPinger(CatalogueSource catalogue, ConnectionTester tester, LocationPingerTiming timing,
                               QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)), m_tester(std::move(tester)), m_timing(timing)
{
}

LocationPinger::LocationPinger(CatalogueSource catalogue, HalvexBridge &bridge, LocationPingerTiming timing,
                               QObject *parent)
    : LocationPinger(
        std::move(catalogue),
        [bridge = QPointer<HalvexBridge>(&bridge)](QString host) { return testThroughBridge(bridge, host); }, timing,
        parent)
{
}

void LocationPinger::refreshPingsFromUi()
{
    startDetached(refreshPings());
}

QCoro::Task<void> LocationPinger::refreshPings()
{
    if (m_pinging)
        co_return;
    QPointer<LocationPinger> self(this);
    QList<LocationCountry> catalogue;
    try {
        catalogue = co_await m_catalogue();
    } catch (...) {
        co_return; // the view shows its own load error
    }
    // Both conditions need a second look after the await: the pinger may be gone, or another call
    // may have started its pass while this one was loading.
    if (!self || m_pinging)
        co_return;

    auto servers = std::make_shared<QList<LocationServer>>();
    for (const LocationCountry &country : catalogue) {
        for (const LocationCity &city : country.cities) {
            for (const LocationServer &server : city.servers) {
                if (!server.host.isEmpty())
                    servers->append(server);
            }
        }
    }
    if (servers->isEmpty())
        co_return;

    m_pinging = true;
    emit changed();
    // The workers share one cursor; they only take the next index between
    // awaits on this thread, so no lock is needed.
    auto cursor = std::make_shared<qsizetype>(0);
    std::vector<QCoro::Task<void>> workers;
    // A QCoro task starts running when it is created, so the workers are all under way before the
    // loop below awaits the first. A setting of 0 or less still gets one worker, as otherwise
    // nothing would be tested.
    for (int i = 0; i < std::max(1, m_timing.workers); ++i)
        workers.push_back(runWorker(self, servers, cursor, m_tester, m_timing.testLimit));
    for (QCoro::Task<void> &worker : workers)
        co_await worker;
    if (!self)
        co_return;
    m_pinging = false;
    emit changed();
}

QCoro::Task<void> LocationPinger::runWorker(QPointer<LocationPinger> self,
                                            std::shared_ptr<QList<LocationServer>> servers,
                                            std::shared_ptr<qsizetype> cursor, ConnectionTester tester,
                                            std::chrono::milliseconds limit)
{
    while (self) {
        // The index is taken and advanced before the await, so no two workers test the same entry.
        // With 8 servers and 6 workers, if no test ends at once, indexes 0 to 5 start together and
        // 6 and 7 go to the workers that finish first.
        const qsizetype index = (*cursor)++;
        if (index >= servers->size())
            co_return;
        const LocationServer server = servers->at(index);
        const std::optional<ConnectionTestResult> outcome =
            co_await TaskTimeout::await(testQuietly(tester, server.host), limit);
        if (!self)
            co_return;
        const ConnectionTestResult result = outcome.value_or(ConnectionTestResult{-1, QStringLiteral("timeout")});
        // A failed test is stored as -1 even if it carries a latency, while a successful 0 ms
        // counts as a measurement.
        self->m_pings.insert(server.id, result.ok() && result.latencyMs >= 0 ? result.latencyMs : -1);
        emit self->changed();
    }
}

QCoro::Task<ConnectionTestResult> LocationPinger::testQuietly(ConnectionTester tester, QString host)
{
    // An exception must not reach the worker: it would leave refreshPings() before m_pinging is
    // cleared, and later passes would then be refused.
    try {
        co_return co_await tester(host);
    } catch (...) {
        co_return ConnectionTestResult{-1, QStringLiteral("error")};
    }
}

std::optional<int> LocationPinger::bestPing(const LocationCountry &country) const
{
    std::optional<int> best;
    for (const LocationCity &city : country.cities) {
        for (const LocationServer &server : city.servers) {
            const auto it = m_pings.constFind(server.id);
            // Failures must be skipped for the minimum to mean anything: pings of 80, -1 and 35
            // give 35, not -1.
            if (it == m_pings.constEnd() || *it < 0)
                continue;
            if (!best || *it < *best)
                best = *it;
        }
    }
    return best;
}
