// SPDX-License-Identifier: MIT
// The account's configuration against the account server emulator: fetch
// with entity tags and the cache, the policy overlay handed to the core,
// the event stream and its reconnect back-off (on a manual timer), token
// renewal before opening, the location catalogue and selection, error
// reports, and a configuration change travelling from the server through
// the stream and the binder into the tunnel holder.
#include "services/account/AccountConfigBinder.h"
#include "services/account/AccountProvider.h"
#include "services/account/ClientErrorReporter.h"
#include "services/account/LocationPinger.h"
#include "services/account/SessionEndTunnelReset.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "services/system/AppLifecycle.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/TunnelProvider.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"
#include "support/ManualOneShotTimer.h"
#include "support/StubHostPlatform.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString StreamPath = QStringLiteral("/api/v1/me/config/stream");
const QString ConfigPath = QStringLiteral("/api/v1/me/config");

// One client installation with a manual reconnect timer.
class Client {
public:
    Client(const QString &baseUrl, HalvexBridge &bridge, SecureStore *sharedSecure = nullptr,
           AccountProviderSettings settings = {})
        : secure(sharedSecure ? *sharedSecure : ownSecure), host(folder.path())
    {
        settings.defaultBaseUrl = baseUrl;
        settings.reconnectTimerFactory = ManualOneShotTimer::factory(reconnects);
        provider = std::make_unique<AccountProvider>(
            preferences, secure, bridge, host, [this] { return QDateTime::currentDateTime().addSecs(clockOffset); },
            settings);
    }

    // With a unique_ptr<Client> c, c->x reaches the fields of the client and (*c)->x the provider.
    // With a local Client, c.x and c->x do the same.
    AccountProvider *operator->() { return provider.get(); }
    AccountProvider &operator*() { return *provider; }

    void load() { AwaitTask::run(provider->load()); }
    // Moves the client's clock, not the token: if 900 s are left, expireIn(30) adds 900 - 30 = 870
    // to the offset and 30 s remain. There must be a session, since it is dereferenced unchecked.
    void expireIn(qint64 seconds)
    {
        // Taken on the shifted clock, so a second call adds only the difference still needed and
        // does not count the earlier offset twice.
        const QDateTime now = QDateTime::currentDateTime().addSecs(clockOffset);
        clockOffset += now.secsTo(provider->session()->expiresAt) - seconds;
    }

    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    // Must stay above secure, which may be bound to it in the constructor.
    MemorySecureStore ownSecure;
    SecureStore &secure;
    StubHostPlatform host;
    qint64 clockOffset = 0;
    // Shared with the timer factory, so a test can read the requested delays and fire the pending
    // timer by hand.
    std::shared_ptr<ManualOneShotTimer::Log> reconnects = std::make_shared<ManualOneShotTimer::Log>();
    // Declared last so that it is destroyed first, while the stores, the host and the clock offset
    // it was given still exist.
    std::unique_ptr<AccountProvider> provider;
};

class NoProbe : public ConnectivityProbe {
public:
    QCoro::Task<Outcome> probe() override { co_return Outcome::Resolved; }
};

// Keeps the order of the nodes, which serverChangeReachesTunnel compares directly. A missing
// "nodes" gives an empty list; a node without "host" gives an empty string.
QStringList hostsOf(const QJsonObject &config)
{
    QStringList hosts;
    for (const QJsonValue &node : config.value("nodes").toArray())
        hosts << node.toObject().value("host").toString();
    return hosts;
}

// Servers in the order of configs(), leaving out those that are not managed, so the result can be
// compared with hostsOf() as a list.
QStringList managedOf(const TunnelProvider &tunnel)
{
    QStringList servers;
    for (const TunnelConfig &c : tunnel.configs()) {
        if (tunnel.isManaged(c.server))
            servers << c.server;
    }
    return servers;
}

} // namespace

class TestAccountConfigSync : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestAccountConfigSync() : AccountEmulatorFixture(QStringLiteral("config")) { }

private:
    // A loaded client. It is signed out unless sharedSecure already holds a session from another
    // client. Because loading happens here, tests that seed preferences build Client directly.
    std::unique_ptr<Client> client(SecureStore *sharedSecure = nullptr, AccountProviderSettings settings = {})
    {
        auto c = std::make_unique<Client>(m_server.apiBaseUrl(), m_bridge, sharedSecure, std::move(settings));
        c->load();
        return c;
    }

    std::unique_ptr<Client> signedInClient(QString *email = nullptr, SecureStore *sharedSecure = nullptr,
                                           AccountProviderSettings settings = {})
    {
        auto c = client(sharedSecure, std::move(settings));
        const QString address = newEmail();
        signUp(*c->provider, address);
        if (email)
            *email = address;
        return c;
    }

    // The account is added to the caller's fields in a by-value copy. This only changes the
    // server; the client learns of it through refreshConfig() or an open stream.
    void changeConfig(const QString &account, QJsonObject changes)
    {
        changes.insert("account", account);
        m_server.call("POST", QStringLiteral("/__control/accounts/config"), changes);
    }

    // Asks the emulator afresh at each call, so QTRY_COMPARE can poll it until an opening or
    // closing has been noticed.
    int openStreams() { return m_server.call("GET", QStringLiteral("/__control/streams")).value("open").toInt(); }

private slots:
    void initTestCase() { startEmulator(); }

    void init()
    {
        resetEmulator();
        // The emulator notices a client that went away only when it writes:
        // frequent heartbeats let the tests see closed streams at once.
        m_server.settings({{"stream_heartbeat_ms", 100}});
    }

    // ---- Fetch and cache ----

    // Sign-in fetches unconditionally and caches; the next fetch sends the
    // tag and the 304 changes nothing; a change on the server comes with a
    // new tag.
    void fetchWithEntityTag()
    {
        QString email;
        auto c = signedInClient(&email);
        QVERIFY((*c)->config().has_value());
        // An absent tag becomes an empty string, so the next check fails cleanly instead of
        // dereferencing an empty optional.
        const QString etag = (*c)->configEtag().value_or(QString());
        QVERIFY(!etag.isEmpty());
        QCOMPARE(c->preferences.string(AccountProvider::ConfigEtagKey), std::optional<QString>(etag));
        const std::optional<QString> cache = c->preferences.string(AccountProvider::ConfigCacheKey);
        // Compared as parsed JSON, so the whitespace of the cached text does not matter.
        QCOMPARE(QJsonDocument::fromJson(cache.value_or(QString()).toUtf8()).object(), *(*c)->config());
        QVERIFY(!hostsOf(*(*c)->config()).isEmpty());

        // The 304 changes nothing. (Whether the holder notifies is not the
        // measure: the sign-in's own background fetches, the profile and the
        // catalogue, may still notify meanwhile on a slow machine.)
        m_server.resetCounters();
        const QJsonObject before = *(*c)->config();
        AwaitTask::run((*c)->refreshConfig());
        QCOMPARE(m_server.requestCount(ConfigPath), 1);
        QCOMPARE(*(*c)->config(), before);
        QCOMPARE((*c)->configEtag(), std::optional<QString>(etag));
        QCOMPARE(c->preferences.string(AccountProvider::ConfigCacheKey), cache);

        QSignalSpy changed(c->provider.get(), &AccountProvider::changed);
        changeConfig(email, {{"psk", "rotated-psk"}});
        AwaitTask::run((*c)->refreshConfig());
        // At least one, not exactly one, since the background fetches of the sign-in may also
        // notify here.
        QVERIFY(changed.count() >= 1);
        QVERIFY((*c)->configEtag() != std::optional<QString>(etag));
        QCOMPARE((*c)->config()->value("tunnel").toObject().value("psk").toString(), QStringLiteral("rotated-psk"));
        QCOMPARE(c->preferences.string(AccountProvider::ConfigEtagKey), (*c)->configEtag());
    }

    // A new configuration that comes without a tag leaves no tag stored: the
    // old one would make the next start send it and take a 304 for a
    // configuration the server never tagged.
    void configWithoutTagForgetsTheStoredTag()
    {
        auto c = signedInClient();
        QVERIFY(c->preferences.contains(AccountProvider::ConfigEtagKey));
        QJsonObject untagged = *(*c)->config();
        QJsonObject tunnel = untagged.value("tunnel").toObject();
        tunnel.insert("psk", "untagged-psk");
        untagged.insert("tunnel", tunnel);
        m_server.forceStatus(ConfigPath, 200, 1, untagged);

        AwaitTask::run((*c)->refreshConfig());
        QCOMPARE((*c)->config()->value("tunnel").toObject().value("psk").toString(), QStringLiteral("untagged-psk"));
        QCOMPARE((*c)->configEtag(), std::nullopt);
        QVERIFY(!c->preferences.contains(AccountProvider::ConfigEtagKey));
        QCOMPARE(
            QJsonDocument::fromJson(c->preferences.string(AccountProvider::ConfigCacheKey).value_or(QString()).toUtf8())
                .object(),
            untagged);
    }

    // The policy part of every new configuration goes to the core.
    void policyOverlayToCore()
    {
        QString email;
        auto c = signedInClient(&email);
        const QJsonArray overlay{QJsonObject{{"type", "domain"}, {"value", "example.org"}, {"action", "bypass"}}};
        changeConfig(email, {{"policy_disabled", true}, {"policy_overlay", overlay}});
        AwaitTask::run((*c)->refreshConfig());
        const QStringList args = m_core.lastArgs("HalvexSetUserPolicyOverlay");
        // The first argument is the policy_disabled flag as text: true arrives as "1".
        QCOMPARE(args.value(0), QStringLiteral("1"));
        // Parsed before comparing, so key order and spacing in the text given to the core are
        // free.
        QCOMPARE(QJsonDocument::fromJson(args.value(1).toUtf8()).array(), overlay);
    }

    // A cache that is not JSON at start drops the tag too, so the first
    // fetch is unconditional and brings the configuration back.
    void corruptCacheAtStart()
    {
        // Declared before both clients, which keep a reference to it. Through it the second client
        // finds the first one's session and can fetch without signing in.
        MemorySecureStore secure;
        auto first = signedInClient(nullptr, &secure);
        const QString etag = *(*first)->configEtag();

        // Built directly rather than through client(), which would load before the broken cache is
        // in place.
        Client second(m_server.apiBaseUrl(), m_bridge, &secure);
        second.preferences.setString(AccountProvider::ConfigEtagKey, etag);
        second.preferences.setString(AccountProvider::ConfigCacheKey, QStringLiteral("{not json"));
        second.load();
        QVERIFY(!second->config());
        QVERIFY(!second->configEtag());
        AwaitTask::run(second->refreshConfig());
        QVERIFY(second->config().has_value());
        // The account did not change, so an unconditional fetch by another client brings the same
        // tag as the first one got.
        QCOMPARE(second->configEtag(), std::optional<QString>(etag));
    }

    void cacheLoadedAtStart()
    {
        MemorySecureStore secure;
        auto first = signedInClient(nullptr, &secure);
        Client second(m_server.apiBaseUrl(), m_bridge, &secure);
        second.preferences.setString(AccountProvider::ConfigEtagKey, *(*first)->configEtag());
        second.preferences.setString(AccountProvider::ConfigCacheKey,
                                     QString::fromUtf8(QJsonDocument(*(*first)->config()).toJson()));
        second.load();
        // Checked straight after load(), without refreshConfig(): the configuration and its tag
        // come from the preferences.
        QCOMPARE(second->config(), (*first)->config());
        QCOMPARE(second->configEtag(), (*first)->configEtag());
    }

    // A failing server leaves the cached configuration in force.
    void fetchFailureKeepsCache()
    {
        auto c = signedInClient();
        const std::optional<QJsonObject> before = (*c)->config();
        m_server.forceStatus(ConfigPath, 500);
        AwaitTask::run((*c)->refreshConfig());
        QCOMPARE((*c)->config(), before);
        // A 500 on the configuration must not be taken for a lost session.
        QVERIFY((*c)->signedIn());
    }

    // ---- Event stream ----

    // One change on the server: one event, one fetch, within a second.
    void streamEventFetchesOnce()
    {
        QString email;
        auto c = signedInClient(&email);
        m_server.resetCounters();
        (*c)->startConfigStream();
        QTRY_COMPARE(openStreams(), 1);
        // The open itself is followed by one conditional fetch (a 304).
        QTRY_COMPARE(m_server.requestCount(ConfigPath), 1);
        // The sign-in's own background fetches (the profile, the catalogue)
        // notify too when they land: on a slow machine that was after the
        // spy began counting.
        QTRY_VERIFY((*c)->me().has_value());
        QTRY_VERIFY((*c)->locations().has_value());
        m_server.resetCounters();
        QSignalSpy changed(c->provider.get(), &AccountProvider::changed);
        QElapsedTimer elapsed;
        elapsed.start();
        changeConfig(email, {{"user_id", "tunnel-user-2"}});
        QTRY_COMPARE_WITH_TIMEOUT((*c)->config()->value("tunnel").toObject().value("user_id").toString(),
                                  QStringLiteral("tunnel-user-2"), 1000);
        QVERIFY(elapsed.elapsed() < 1000);
        QTest::qWait(200);
        QCOMPARE(m_server.requestCount(ConfigPath), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_server.requestCount(StreamPath), 0); // still the same stream
        (*c)->stopConfigStream();
        QTRY_COMPARE(openStreams(), 0);
    }

    // A refused stream is retried after 1, 2, 4, 8, 16, 30, 30 s; a stream
    // that the server accepts and drops soon after, even with an event,
    // keeps the longest delay; one that stayed open for the healthy time
    // (30 s on the holder's clock) brings the delay back to 1 s, and it
    // grows again from there.
    void streamBackoff()
    {
        QString email;
        auto c = signedInClient(&email);
        const auto &log = c->reconnects;
        m_server.forceStatus(StreamPath, 403);
        m_server.resetCounters();
        (*c)->startConfigStream();
        for (int attempt = 1; attempt <= 7; ++attempt) {
            QTRY_VERIFY(log->isPending());
            QCOMPARE(m_server.requestCount(StreamPath), attempt);
            if (attempt < 7)
                QVERIFY(log->fire());
        }
        QCOMPARE(log->delaysMs, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
        QVERIFY((*c)->signedIn()); // a refused stream never ends the session

        m_server.clearFaults();
        QVERIFY(log->fire());
        QTRY_COMPARE(openStreams(), 1);
        QTRY_COMPARE(m_server.requestCount(ConfigPath), 1); // the fetch after opening
        changeConfig(email, {{"rotate_psk", true}});
        QTRY_COMPARE(m_server.requestCount(ConfigPath), 2);
        m_server.call("POST", QStringLiteral("/__control/streams/drop"), {{"account", email}});
        QTRY_COMPARE(log->delaysMs.size(), 8);
        QCOMPARE(log->delaysMs.last(), 30000);

        QVERIFY(log->fire());
        QTRY_COMPARE(openStreams(), 1);
        c->clockOffset += 30;
        m_server.call("POST", QStringLiteral("/__control/streams/drop"), {{"account", email}});
        QTRY_COMPARE(log->delaysMs.size(), 9);
        QCOMPARE(log->delaysMs.last(), 1000);

        QVERIFY(log->fire());
        QTRY_COMPARE(openStreams(), 1);
        m_server.call("POST", QStringLiteral("/__control/streams/drop"), {{"account", email}, {"abort", true}});
        QTRY_COMPARE(log->delaysMs.size(), 10);
        QCOMPARE(log->delaysMs.last(), 2000);
        (*c)->stopConfigStream();
    }

    // A stream that stays open but says nothing, not even a heartbeat (a
    // half-open connection after sleep), is reopened with the usual back-off.
    void silentStreamIsReopened()
    {
        // Far beyond the 200 ms silence limit below, so no heartbeat arrives in time to keep the
        // stream alive.
        m_server.settings({{"stream_heartbeat_ms", 60000}});
        AccountProviderSettings settings;
        settings.streamSilenceLimit = std::chrono::milliseconds(200);
        auto c = signedInClient(nullptr, nullptr, settings);
        m_server.resetCounters();
        (*c)->startConfigStream();
        QTRY_VERIFY(c->reconnects->isPending());
        QCOMPARE(c->reconnects->delaysMs, QList<qint64>{1000});
        QCOMPARE(m_server.requestCount(StreamPath), 1);
        QVERIFY(c->reconnects->fire());
        QTRY_COMPARE(m_server.requestCount(StreamPath), 2);
        (*c)->stopConfigStream();
    }

    // Stopping while a reconnect waits cancels it: nothing more is sent.
    void stopWhileReconnectPending()
    {
        auto c = signedInClient();
        m_server.forceStatus(StreamPath, 403);
        (*c)->startConfigStream();
        QTRY_VERIFY(c->reconnects->isPending());
        QVERIFY((*c)->configStreamReconnectPending());
        (*c)->stopConfigStream();
        QVERIFY(!(*c)->configStreamReconnectPending());
        // fire() returns false when no timer is pending, so the reconnect was really cancelled and
        // not merely hidden by the provider's flag.
        QVERIFY(!c->reconnects->fire());
        // Drops the refused first attempt from the count; the wait then gives a stray request time
        // to appear.
        m_server.resetCounters();
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount(StreamPath), 0);
    }

    // A token that expires within a minute is renewed before the stream
    // opens; when renewing fails the open is retried with back-off.
    void expiringTokenRenewedFirst()
    {
        auto c = signedInClient();
        const QString oldToken = (*c)->session()->accessToken;
        // Below the one-minute margin. Only the client's clock moves, so the decision to renew is
        // the client's own.
        c->expireIn(30);
        m_server.resetCounters();
        (*c)->startConfigStream();
        QTRY_COMPARE(openStreams(), 1);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), 1);
        QVERIFY((*c)->session()->accessToken != oldToken);
        (*c)->stopConfigStream();
        QTRY_COMPARE(openStreams(), 0);

        // The renewed token has its full life ahead, so the clock must be moved again to bring it
        // under the margin.
        c->expireIn(30);
        m_server.forceStatus(QStringLiteral("/api/v1/auth/refresh"), 500);
        m_server.resetCounters();
        (*c)->startConfigStream();
        QTRY_VERIFY(c->reconnects->isPending());
        QCOMPARE(m_server.requestCount(StreamPath), 0);
        // The single entry also shows that the first half, where renewal worked, never armed the
        // timer.
        QCOMPARE(c->reconnects->delaysMs, QList<qint64>{1000});
        (*c)->stopConfigStream();
    }

    // Sign-out stops the stream and forgets configuration and locations.
    void signOutClearsEverything()
    {
        auto c = signedInClient();
        AwaitTask::run((*c)->ensureLocations());
        LocationSelection selection;
        selection.country = QStringLiteral("DE");
        (*c)->setLocationSelection(selection);
        (*c)->startConfigStream();
        QTRY_COMPARE(openStreams(), 1);
        AwaitTask::run((*c)->logout());
        QVERIFY(!(*c)->configStreamWanted());
        QTRY_COMPARE(openStreams(), 0);
        QVERIFY(!(*c)->config());
        QVERIFY(!(*c)->configEtag());
        QVERIFY(!(*c)->locations());
        QVERIFY((*c)->locationSelection().isEmpty());
        for (const QString &key :
             {AccountProvider::ConfigCacheKey, AccountProvider::ConfigEtagKey, AccountProvider::LocationSelectionKey})
            QVERIFY(!c->preferences.contains(key));
    }

    // ---- Locations ----

    // One fetch serves concurrent callers, also a forced one; the cache
    // answers later calls; force fetches again once idle.
    void catalogueSharedFetch()
    {
        // Set before the client exists, so the fetch started by loading is still running when the
        // forced call comes and has to join it.
        m_server.delay(QStringLiteral("/api/v1/locations"), 300);
        m_server.resetCounters();
        auto c = client(); // loading starts the first fetch
        QCoro::Task<QList<LocationCountry>> forced = (*c)->ensureLocations(true);
        const QList<LocationCountry> joined = AwaitTask::run(std::move(forced));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/locations")), 1);
        QVERIFY(joined.size() >= 12);
        QCOMPARE((*c)->locations(), std::optional<QList<LocationCountry>>(joined));
        // Not forced, so the catalogue already held answers and the count stays at 1.
        AwaitTask::run((*c)->ensureLocations());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/locations")), 1);
        AwaitTask::run((*c)->ensureLocations(true));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/locations")), 2);
    }

    void catalogueFailureReachesCaller()
    {
        m_server.forceStatus(QStringLiteral("/api/v1/locations"), 503);
        auto c = client();
        QVERIFY_THROWS_EXCEPTION(std::exception, AwaitTask::run((*c)->ensureLocations(true)));
        // The failure is not kept as an empty catalogue, so the unforced call below fetches again
        // instead of returning nothing.
        QVERIFY(!(*c)->locations());
        m_server.clearFaults();
        QVERIFY(!AwaitTask::run((*c)->ensureLocations()).isEmpty());
    }

    void lookupByHost()
    {
        auto c = client();
        QVERIFY(!(*c)->lookupLocationPathByHost(QStringLiteral("127.0.0.1:1")));
        const QList<LocationCountry> catalogue = AwaitTask::run((*c)->ensureLocations());
        // The second country, so a lookup that merely returned the first entry would fail.
        const LocationCountry &country = catalogue.at(1);
        const LocationServer &server = country.cities.first().servers.first();
        const std::optional<LocationPath> path = (*c)->lookupLocationPathByHost(server.host);
        QVERIFY(path.has_value());
        QCOMPARE(path->country.code, country.code);
        QCOMPARE(path->city.name, country.cities.first().name);
        QCOMPARE(path->server.id, server.id);
        QVERIFY(!(*c)->lookupLocationPathByHost(QStringLiteral("no.such.host:443")));
    }

    // Choosing a country stores only that key, drops the tag and fetches
    // the configuration for it; Auto removes the key; every change drops
    // the tag, even to the same value.
    void selectionDrivesConfig()
    {
        auto c = signedInClient();
        const QList<LocationCountry> catalogue = AwaitTask::run((*c)->ensureLocations());
        // Any code from the catalogue would do, but it must be listed there, since the checks
        // below look up each node's country by host.
        const QString code = catalogue.last().code;
        QVERIFY(c->preferences.contains(AccountProvider::ConfigEtagKey));

        LocationSelection selection;
        selection.country = code;
        (*c)->setLocationSelection(selection);
        // Compared as exact text: for NL it must be {"country":"NL"}, with no empty entries for
        // the parts not chosen.
        QCOMPARE(c->preferences.string(AccountProvider::LocationSelectionKey),
                 std::optional<QString>(QStringLiteral("{\"country\":\"%1\"}").arg(code)));
        QVERIFY(!(*c)->configEtag() || c->preferences.contains(AccountProvider::ConfigEtagKey));
        // The old configuration stays in place until the fetch ends, so this polls until the first
        // node lies in the chosen country. The emptiness check must come first, as first() needs a
        // non-empty list.
        QTRY_VERIFY(!hostsOf(*(*c)->config()).isEmpty()
                    && (*c)->lookupLocationPathByHost(hostsOf(*(*c)->config()).first())->country.code == code);
        for (const QString &host : hostsOf(*(*c)->config()))
            QCOMPARE((*c)->lookupLocationPathByHost(host)->country.code, code);
        QVERIFY(c->preferences.contains(AccountProvider::ConfigEtagKey)); // the new fetch stored its tag

        (*c)->setLocationSelection(selection);
        // No event loop runs between the call and this check, so the tag must be dropped within
        // setLocationSelection() itself; the reply that stores a new one can only be handled
        // later.
        QVERIFY(!c->preferences.contains(AccountProvider::ConfigEtagKey));
        QVERIFY(!(*c)->configEtag());
        QTRY_VERIFY(c->preferences.contains(AccountProvider::ConfigEtagKey));

        (*c)->setLocationSelection(LocationSelection{});
        QVERIFY(!c->preferences.contains(AccountProvider::LocationSelectionKey));
        QVERIFY(!c->preferences.contains(AccountProvider::ConfigEtagKey));
        QTRY_VERIFY(c->preferences.contains(AccountProvider::ConfigEtagKey));
    }

    void selectionLoadedAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("country");
        QTest::addRow("country") << R"({"country":"NL"})"
                                 << "NL";
        QTest::addRow("not JSON") << "{country"
                                  << "";
        QTest::addRow("not an object") << R"(["NL"])"
                                       << "";
        QTest::addRow("wrong type") << R"({"country":31})"
                                    << "";
    }
    void selectionLoadedAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QString, country);
        Client c(m_server.apiBaseUrl(), m_bridge);
        c.preferences.setString(AccountProvider::LocationSelectionKey, stored);
        c.load();
        QCOMPARE(c->locationSelection().country.value_or(QString()), country);
    }

    // A real ping pass: the stand-in core's connection tests reach the
    // emulator's server ports over loopback.
    void pingPassOverCatalogue()
    {
        HalvexFFI standInFfi(QStringLiteral("halvex"),
                             QFileInfo(QStringLiteral(HALVEX_STANDIN_CORE_PATH)).absolutePath());
        HalvexBridge standIn(standInFfi);
        auto c = client();
        const QList<LocationCountry> catalogue = AwaitTask::run((*c)->ensureLocations());
        int servers = 0;
        for (const LocationCountry &country : catalogue) {
            for (const LocationCity &city : country.cities)
                servers += static_cast<int>(city.servers.size());
        }
        LocationPinger pinger([&c] { return (*c)->ensureLocations(); }, standIn);
        AwaitTask::run(pinger.refreshPings(), 60000);
        QCOMPARE(pinger.pings().size(), servers);
        for (auto it = pinger.pings().constBegin(); it != pinger.pings().constEnd(); ++it)
            QVERIFY2(it.value() >= 0, qPrintable(it.key()));
        QVERIFY(pinger.bestPing(catalogue.first()).has_value());
        QVERIFY(!pinger.pinging());
    }

    // ---- Error reports ----

    void reportsReachServer()
    {
        auto c = signedInClient();
        ClientErrorReporter reporter(**c);
        AwaitTask::run(reporter.report(QStringLiteral("tls handshake failed"), QStringLiteral("127.0.0.1:9"),
                                       QStringLiteral("front.example")));
        AwaitTask::run(reporter.report(QStringLiteral("no configuration")));
        const QJsonArray reports =
            m_server.call("GET", QStringLiteral("/__control/client-errors")).value("reports").toArray();
        QCOMPARE(reports.size(), 2);
        const QJsonObject first = reports.at(0).toObject();
        QCOMPARE(first.value("message").toString(), QStringLiteral("tls handshake failed"));
        QCOMPARE(first.value("server_addr").toString(), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(first.value("sni").toString(), QStringLiteral("front.example"));
        QCOMPARE(first.value("client_version").toString(), QStringLiteral("halvex-windows/0.1.14"));
        QCOMPARE(first.value("platform").toString(), QStringLiteral("windows"));
        const QJsonObject second = reports.at(1).toObject();
        // Arguments the caller left out are absent from the report, not sent as empty strings.
        QVERIFY(!second.contains("server_addr"));
        QVERIFY(!second.contains("sni"));

        AwaitTask::run((*c)->logout());
        m_server.resetCounters();
        // Without a session the report completes without an exception and sends no request.
        AwaitTask::run(reporter.report(QStringLiteral("signed out")));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/support/client-errors")), 0);
    }

    // ---- End to end ----

    // A change made on the server reaches a running account holder through
    // the stream within a second, and the binder turns its nodes into the
    // tunnel holder's managed configurations.
    void serverChangeReachesTunnel()
    {
        QString email;
        auto c = signedInClient(&email);
        MemoryPreferencesStore tunnelPrefs;
        // The tunnel has its own preferences but shares the client's host and the bridge, so both
        // holders work with the same fake core.
        TunnelProvider tunnel(m_bridge, tunnelPrefs, c->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        AppLifecycle lifecycle;
        // Declared after everything it connects, so it is destroyed before the tunnel and the
        // provider.
        AccountConfigBinder binder(**c, tunnel, lifecycle);
        binder.start();
        QTRY_VERIFY(!managedOf(tunnel).isEmpty());
        QCOMPARE(managedOf(tunnel), hostsOf(*(*c)->config()));
        // The test does not call startConfigStream(); the stream has to open as a result of
        // starting the binder. It must be open before the change below, which travels through it.
        QTRY_COMPARE(openStreams(), 1);

        // Only the first node has a hostname, which must end up as the sni of its tunnel
        // configuration.
        const QJsonArray nodes{QJsonObject{{"host", "127.0.0.1:40001"}, {"hostname", "edge-a.example"}},
                               QJsonObject{{"host", "127.0.0.1:40002"}}};
        QElapsedTimer elapsed;
        elapsed.start();
        changeConfig(email, {{"nodes", nodes}});
        QTRY_COMPARE_WITH_TIMEOUT(managedOf(tunnel), (QStringList{"127.0.0.1:40001", "127.0.0.1:40002"}), 1000);
        QVERIFY(elapsed.elapsed() < 1000);
        const TunnelConfig first = tunnel.configs().at(0);
        QCOMPARE(first.sni, QStringLiteral("edge-a.example"));
        // The nodes carry no credentials: user_id and psk come from the tunnel object of the
        // account's configuration.
        QCOMPARE(first.userId, (*c)->config()->value("tunnel").toObject().value("user_id").toString());
        QCOMPARE(first.psk, (*c)->config()->value("tunnel").toObject().value("psk").toString());
        QCOMPARE(first.transport, QStringLiteral("tls"));
    }

    // ---- Ends of a session, moves of the tunnel ----

    // A session that the server ends (its renewal refused) does what the
    // user's sign-out does: the running tunnel stops and the saved and
    // managed configurations, with the account's key, leave the store.
    // Guards against a tunnel outliving its account behind a signed-out
    // window that cannot stop it.
    void serverEndedSessionStopsTunnel()
    {
        m_server.settings({{"stream_heartbeat_ms", 100}, {"refresh_ttl_seconds", 60}});
        auto c = signedInClient();
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, c->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        SessionEndTunnelReset reset(**c, tunnel);
        {
            AppLifecycle lifecycle;
            AccountConfigBinder binder(**c, tunnel, lifecycle);
            binder.start();
            QTRY_VERIFY(!managedOf(tunnel).isEmpty());
        }
        TunnelConfig own;
        own.server = QStringLiteral("127.0.0.1:40009");
        tunnel.addConfig(own);
        AwaitTask::run(tunnel.connectTunnel());
        QCOMPARE(tunnel.state(), TunnelState::Connected);
        QVERIFY(tunnelPrefs.contains(QStringLiteral("saved_configs")));

        m_server.call("POST", QStringLiteral("/__control/clock"), {{"advance_seconds", 120}});
        c->expireIn(30);
        AwaitTask::run((*c)->pullMe());
        QVERIFY(!(*c)->signedIn());
        QTRY_COMPARE(tunnel.state(), TunnelState::Disconnected);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 1);
        QVERIFY(tunnel.configs().isEmpty());
        for (const QString &key : {QStringLiteral("saved_configs"), QStringLiteral("managed_config_keys"),
                                   QStringLiteral("active_config_index")})
            QVERIFY2(!tunnelPrefs.contains(key), qPrintable(key));
    }

    void activeConfigChangeMovesTunnel_data()
    {
        QTest::addColumn<bool>("replaceNodes");
        QTest::addRow("server replaced") << true;
        QTest::addRow("key rotated") << false;
    }

    // While connected, a change of the active managed configuration (its
    // server gone, or the account's key rotated) moves the tunnel to what
    // the window and --status show: the tunnel reconnects with the new
    // configuration.
    void activeConfigChangeMovesTunnel()
    {
        QFETCH(bool, replaceNodes);
        QString email;
        auto c = signedInClient(&email);
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, c->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        AppLifecycle lifecycle;
        AccountConfigBinder binder(**c, tunnel, lifecycle);
        binder.start();
        QTRY_VERIFY(!managedOf(tunnel).isEmpty());
        QTRY_COMPARE(openStreams(), 1);
        AwaitTask::run(tunnel.connectTunnel());
        QCOMPARE(tunnel.state(), TunnelState::Connected);
        const TunnelConfig before = *tunnel.activeConfig();
        QSignalSpy replaced(&tunnel, &TunnelProvider::activeServerReplaced);
        QSignalSpy following(&binder, &AccountConfigBinder::tunnelFollowing);
        QSignalSpy dropped(&binder, &AccountConfigBinder::tunnelDropped);

        if (replaceNodes)
            changeConfig(email, {{"nodes", QJsonArray{QJsonObject{{"host", "127.0.0.1:40001"}}}}});
        else
            changeConfig(email, {{"rotate_psk", true}});
        QTRY_COMPARE(m_core.callCount("HalvexStartDesktopVPN"), 2);
        QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
        const TunnelConfig now = *tunnel.activeConfig();
        QVERIFY(now != before);
        QCOMPARE(m_core.callCount("HalvexStopTunnel"), 1);
        const QString started = m_core.lastArgs("HalvexStartDesktopVPN").value(0);
        QVERIFY2(started.contains(now.server), qPrintable(started));
        QVERIFY2(started.contains(now.psk), "the tunnel runs with the account's current key");
        if (replaceNodes) {
            QCOMPARE(now.server, QStringLiteral("127.0.0.1:40001"));
            QCOMPARE(replaced.count(), 1);
            // The window is told once, with the new server.
            QCOMPARE(following.count(), 1);
            QCOMPARE(following.first().first().toString(), now.server);
        } else {
            QCOMPARE(now.server, before.server);
            QVERIFY(now.psk != before.psk);
            // A new key on the same server is no news to the user.
            QCOMPARE(following.count(), 0);
        }
        QCOMPARE(dropped.count(), 0);
    }

    // Signing out and in as another account in the same run loads the
    // catalogue again, so the connect screen can name the server's place
    // without the locations view having been opened.
    void newSignInLoadsCatalogue()
    {
        QString first;
        auto c = signedInClient(&first);
        QTRY_VERIFY((*c)->locations().has_value());
        AwaitTask::run((*c)->logout());
        QVERIFY(!(*c)->locations());

        const QString second = newEmail();
        auto other = client();
        QVERIFY(AwaitTask::run((*other)->registerAccount(second, QStringLiteral("en"), Password)));
        AwaitTask::run((*other)->logout());
        m_server.resetCounters();
        QVERIFY(AwaitTask::run((*c)->login(second, QStringLiteral("en"), Password)));
        QTRY_VERIFY((*c)->locations().has_value());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/locations")), 1);
        QVERIFY(!(*c)->locations()->isEmpty());
    }
};

// Runs on QCoreApplication: the network and QTRY polling need an event loop, but no display.
QTEST_GUILESS_MAIN(TestAccountConfigSync)
#include "tst_account_config_sync.moc"
