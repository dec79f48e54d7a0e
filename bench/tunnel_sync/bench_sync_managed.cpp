// SPDX-License-Identifier: MIT
// syncManagedConfigs with 5 000 incoming configurations over a saved list of
// 5 000 (half of them the same servers): must stay far below 50 ms.
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/HostPlatform.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/TunnelProvider.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class StubHost : public HostPlatform {
public:
    QString tag() const override { return QStringLiteral("linux"); }
    QString deviceLabel() const override { return QStringLiteral("Linux"); }
    QString coreLogPath() const override { return {}; }
    QString appSupportDir() const override { return {}; }
    QString downloadsDir() const override { return {}; }
    QString documentsDir() const override { return {}; }
};

// The server name is the sole field set, and it follows from index plus offset, so two calls with
// overlapping ranges yield the same servers.
QList<TunnelConfig> makeConfigs(int count, int offset)
{
    QList<TunnelConfig> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        TunnelConfig c;
        c.server = QStringLiteral("node%1.example:443").arg(i + offset);
        list.append(c);
    }
    return list;
}

void BM_SyncManagedConfigs(benchmark::State &state)
{
    // No core library: the pings each sync starts fail at once and do not
    // touch the measured work.
    HalvexFFI ffi(QStringLiteral("halvex_absent_for_benchmark"), QStringLiteral("/nonexistent"));
    HalvexBridge bridge(ffi);
    StubHost host;
    const QList<TunnelConfig> saved = makeConfigs(5000, 0);
    // Covers node2500 to node7499, while the saved list is node0 to node4999: 2500 servers are in
    // both, 2500 are new.
    const QList<TunnelConfig> incoming = makeConfigs(5000, 2500);
    for (auto _ : state) {
        state.PauseTiming();
        // A new store and a new provider for each iteration, so that each sync starts from the
        // same saved state and not from the previous result.
        MemoryPreferencesStore prefs;
        QJsonArray array;
        for (const auto &c : saved)
            array.append(c.toMap());
        prefs.setString(QStringLiteral("saved_configs"),
                        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        QStringList managed;
        // Marks the even-numbered saved servers as managed, 2500 in all. 1250 of them (from
        // node2500 on) come in again, the other 1250 do not.
        for (int i = 0; i < 5000; i += 2)
            managed << saved.at(i).server;
        prefs.setStringList(QStringLiteral("managed_config_keys"), managed);
        prefs.setStringList(QStringLiteral("favorite_configs"), {QStringLiteral("node4999.example:443")});
        auto tunnel = std::make_unique<TunnelProvider>(bridge, prefs, host, nullptr);
        TunnelProvider *t = tunnel.get();
        // The provider is passed as a parameter because parameters are copied into the coroutine's
        // frame; a capture would be gone with the temporary lambda after the first suspension.
        [](TunnelProvider *p) -> QCoro::Task<void> { co_await p->loadConfig(); }(t);
        tunnel->selectConfig(1234);
        state.ResumeTiming();

        tunnel->syncManagedConfigs(incoming);

        // Only the sync is measured, not the holder's teardown.
        state.PauseTiming();
        benchmark::DoNotOptimize(tunnel->configs().size());
        tunnel.reset();
        state.ResumeTiming();
    }
}
// With a fixed count the library does not derive one from the timed part alone, which would repeat
// the long paused set-up many more times.
BENCHMARK(BM_SyncManagedConfigs)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
