// SPDX-License-Identifier: MIT
// The account holder against a scripted peer on loopback that behaves as a
// hostile server or a bad link would: a storm of stream events, a stream
// that the server drops right after accepting it, a session renewal whose
// answer comes late or never, answers whose bodies stall after the headers,
// a sign-in that never ends, and profiles with fields of the wrong type.
#include "ScriptedHttpServer.h"
#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AwaitTask.h"
#include "support/FakeCore.h"
#include "support/ManualOneShotTimer.h"
#include "support/StubHostPlatform.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Request = ScriptedHttpServer::Request;

namespace {

const QByteArray StreamPath = "/api/v1/me/config/stream";
const QByteArray ConfigPath = "/api/v1/me/config";
const QByteArray RefreshPath = "/api/v1/auth/refresh";
const QByteArray MePath = "/api/v1/me";

const QByteArray Profile = R"({"account_id":"acc-1","email":"new@example.com","plan":"pro","trial_days_left":4})";

QByteArray pathOf(const Request &request)
{
    const qsizetype query = request.target.indexOf('?');
    return query < 0 ? request.target : request.target.left(query);
}

QByteArray bearerOf(const Request &request)
{
    return request.header("Authorization").value_or(QByteArray()).mid(7);
}

QByteArray refreshTokenOf(const Request &request)
{
    return QJsonDocument::fromJson(request.body).object().value("refresh_token").toString().toUtf8();
}

// The headers of an event stream, without a length: the body runs until
// the peer closes the connection.
void openStream(QTcpSocket *socket)
{
    socket->write(ScriptedHttpServer::statusLine(200)
                  + "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
}

void notModified(QTcpSocket *socket)
{
    socket->write(ScriptedHttpServer::statusLine(304) + "ETag: \"v1\"\r\nContent-Length: 0\r\n\r\n");
}

// Headers that announce a body, a first piece of it, and then nothing.
void stallAfterHeaders(QTcpSocket *socket)
{
    socket->write(ScriptedHttpServer::statusLine(200)
                  + "Content-Type: application/json\r\nContent-Length: 4096\r\n\r\n{\"account_id\":");
}

// Counts the configuration fetches the holder starts, and how many run at
// once: the holder's own fetch does the work.
class CountingAccount : public AccountProvider {
public:
    using AccountProvider::AccountProvider;

    int fetches = 0;
    int inFlight = 0;
    int mostInFlight = 0;

    QCoro::Task<void> refreshConfig() override { return counted(); }

private:
    QCoro::Task<void> counted()
    {
        QPointer<AccountProvider> self(this);
        ++fetches;
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        co_await AccountProvider::refreshConfig();
        if (self)
            --inFlight;
    }
};

// One client installation against the scripted peer, with a signed-in
// session stored (access token "a1", refresh token "r1").
class Client {
public:
    Client(const QString &baseUrl, HalvexBridge &bridge, AccountProviderSettings settings, qint64 expiresInSeconds)
        : host(folder.path())
    {
        settings.defaultBaseUrl = baseUrl;
        settings.reconnectTimerFactory = ManualOneShotTimer::factory(reconnects);
        const QDateTime expiry = QDateTime::currentDateTime().addSecs(expiresInSeconds);
        AwaitTask::run(secure.write(AccountProvider::AccessTokenKey, QStringLiteral("a1")));
        AwaitTask::run(secure.write(AccountProvider::RefreshTokenKey, QStringLiteral("r1")));
        AwaitTask::run(secure.write(AccountProvider::AccessExpiresAtKey, expiry.toString(Qt::ISODateWithMs)));
        account = std::make_unique<CountingAccount>(
            preferences, secure, bridge, host, [this] { return QDateTime::currentDateTime().addSecs(clockOffset); },
            settings);
    }

    void load() { AwaitTask::run(account->load()); }
    AccountProvider *operator->() { return account.get(); }

    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    MemorySecureStore secure;
    StubHostPlatform host;
    qint64 clockOffset = 0;
    std::shared_ptr<ManualOneShotTimer::Log> reconnects = std::make_shared<ManualOneShotTimer::Log>();
    std::unique_ptr<CountingAccount> account;
};

} // namespace

class TestAccountHostileServer : public QObject {
    Q_OBJECT

    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;

    std::unique_ptr<Client> client(const ScriptedHttpServer &server, AccountProviderSettings settings = {},
                                   qint64 expiresInSeconds = 3600)
    {
        auto c = std::make_unique<Client>(server.baseUrl(), m_bridge, std::move(settings), expiresInSeconds);
        return c;
    }

    static int count(const ScriptedHttpServer &server, const QByteArray &path)
    {
        int n = 0;
        for (const Request &request : server.requests())
            n += pathOf(request) == path ? 1 : 0;
        return n;
    }

    // Fetches what lives at `path` through the holder; false when it failed.
    static QCoro::Task<bool> fetchSucceeds(AccountProvider &account, QByteArray path)
    {
        try {
            if (path == MePath) {
                co_await account.pullMe();
                co_return account.me().has_value();
            }
            if (path == ConfigPath) {
                co_await account.refreshConfig();
                co_return account.config().has_value();
            }
            if (path == "/api/v1/locations")
                co_return (co_await account.ensureLocations()).size() == 1;
            co_return (co_await account.fetchPolicyPref()).has_value();
        } catch (...) {
            co_return false;
        }
    }

    // Runs the event loop for a moment, so that anything the holder would
    // still start has started.
    static void settle() { QTest::qWait(100); }

private slots:
    void initTestCase()
    {
        UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
        QVERIFY(m_core.loaded());
    }

    void init() { m_core.reset(); }

    // ---- Event stream ----

    // 10 000 events in one burst start one fetch (the one after the stream
    // opened) while it is in flight, and exactly one more after it: never a
    // fetch per event. Guards against an event storm growing the client by
    // gigabytes of requests and freezing the window.
    void eventBurstIsJoined()
    {
        ScriptedHttpServer server;
        QList<QPointer<QTcpSocket>> heldFetches;
        server.setResponder([&heldFetches](QTcpSocket *socket, const Request &request) {
            if (pathOf(request) == StreamPath) {
                openStream(socket);
                QByteArray events;
                for (int i = 0; i < 10000; ++i)
                    events += "event: config_changed\ndata: {}\n\n";
                socket->write(events);
                socket->disconnectFromHost();
            } else if (pathOf(request) == ConfigPath) {
                heldFetches.append(socket);
            }
        });
        auto c = client(server);
        c->load();
        (*c)->startConfigStream();
        // The stream's whole body has been read once its reconnect waits.
        QTRY_VERIFY(c->reconnects->isPending());
        QCOMPARE(c->account->fetches, 1);
        QTRY_COMPARE(heldFetches.size(), 1);

        notModified(heldFetches.at(0));
        QTRY_COMPARE(heldFetches.size(), 2);
        QCOMPARE(c->account->fetches, 2);
        notModified(heldFetches.at(1));
        QTRY_COMPARE(c->account->inFlight, 0);
        settle();
        QCOMPARE(c->account->fetches, 2);
        QCOMPARE(c->account->mostInFlight, 1);
        QCOMPARE(count(server, ConfigPath), 2);
        (*c)->stopConfigStream();
    }

    // A server that accepts the stream, sends one event and closes it is
    // met with a growing delay up to the longest, not a reconnect every
    // second; only a stream that stayed open for the healthy time earns
    // the shortest delay again.
    void flappingStreamBacksOff()
    {
        ScriptedHttpServer server;
        QPointer<QTcpSocket> keptStream;
        bool keepOpen = false;
        server.setResponder([&](QTcpSocket *socket, const Request &request) {
            if (pathOf(request) == StreamPath) {
                openStream(socket);
                socket->write("event: config_changed\n\n");
                if (keepOpen)
                    keptStream = socket;
                else
                    socket->disconnectFromHost();
            } else {
                notModified(socket);
            }
        });
        auto c = client(server);
        c->load();
        const auto &log = c->reconnects;
        (*c)->startConfigStream();
        for (int attempt = 1; attempt <= 7; ++attempt) {
            QTRY_VERIFY(log->isPending());
            QCOMPARE(count(server, StreamPath), attempt);
            if (attempt < 7)
                QVERIFY(log->fire());
        }
        QCOMPARE(log->delaysMs, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));

        keepOpen = true;
        const int fetchesBefore = count(server, ConfigPath);
        QVERIFY(log->fire());
        QTRY_VERIFY(keptStream);
        // The clock moves on only once the client has seen the stream open
        // (it fetches the configuration then): the server taking the request
        // comes earlier, and on Windows the client's reading of the answer
        // can come after this point.
        QTRY_VERIFY(count(server, ConfigPath) > fetchesBefore);
        c->clockOffset += 31;
        keptStream->disconnectFromHost();
        QTRY_COMPARE(log->delaysMs.size(), 8);
        QCOMPARE(log->delaysMs.last(), 1000);
        (*c)->stopConfigStream();
    }

    // Every (re)open of the stream is followed by one conditional fetch,
    // so a change made while the stream was down is not left for the
    // periodic refresh. Guards against a client that runs a rotated key
    // minutes after the server changed it.
    void reopenedStreamFetchesConditionally()
    {
        ScriptedHttpServer server;
        QList<QPointer<QTcpSocket>> streams;
        server.setResponder([&streams](QTcpSocket *socket, const Request &request) {
            if (pathOf(request) == StreamPath) {
                openStream(socket);
                streams.append(socket);
            } else {
                notModified(socket);
            }
        });
        auto c = client(server);
        c->preferences.setString(AccountProvider::ConfigCacheKey, QStringLiteral(R"({"nodes":[]})"));
        c->preferences.setString(AccountProvider::ConfigEtagKey, QStringLiteral("\"v1\""));
        c->load();
        (*c)->startConfigStream();
        QTRY_COMPARE(count(server, ConfigPath), 1);
        QCOMPARE(server.requests().last().header("If-None-Match"), std::optional<QByteArray>("\"v1\""));

        streams.at(0)->disconnectFromHost();
        QTRY_VERIFY(c->reconnects->isPending());
        QCOMPARE(count(server, ConfigPath), 1);
        QVERIFY(c->reconnects->fire());
        QTRY_COMPARE(count(server, ConfigPath), 2);
        QCOMPARE(server.requests().last().header("If-None-Match"), std::optional<QByteArray>("\"v1\""));
        QVERIFY((*c)->config().has_value()); // the 304 kept the cached configuration
        (*c)->stopConfigStream();
    }

    // ---- Session renewal ----

    // A renewal answered later than other requests may take is still
    // awaited: its answer holds the only copy of the rotated tokens.
    // Guards against a slow link signing the user out.
    void slowRenewalIsAwaited()
    {
        ScriptedHttpServer server;
        bool rotated = false;
        server.setResponder([&rotated](QTcpSocket *socket, const Request &request) {
            const QByteArray path = pathOf(request);
            if (path == RefreshPath) {
                if (refreshTokenOf(request) != "r1" || rotated) {
                    ScriptedHttpServer::writeResponse(socket, 401, R"({"error":"refresh_rejected"})");
                    return;
                }
                rotated = true; // the server has spent "r1" before it answers
                QPointer<QTcpSocket> alive(socket);
                QTimer::singleShot(1000, socket, [alive] {
                    if (alive)
                        ScriptedHttpServer::writeResponse(
                            alive, 200, R"({"access_token":"a2","refresh_token":"r2","expires_in":900})");
                });
            } else if (path == MePath) {
                if (bearerOf(request) == "a2")
                    ScriptedHttpServer::writeResponse(socket, 200, Profile);
                else
                    ScriptedHttpServer::writeResponse(socket, 401, R"({"error":"unauthorized"})");
            }
        });
        AccountProviderSettings settings;
        settings.headerLimit = 300ms;
        settings.answerLimit = 300ms;
        settings.refreshLimit = 10s;
        auto c = client(server, settings, 10);
        c->load();
        AwaitTask::run((*c)->pullMe());
        QVERIFY((*c)->signedIn());
        QCOMPARE((*c)->session()->refreshToken, QStringLiteral("r2"));
        QCOMPARE(c->secure.peek(AccountProvider::RefreshTokenKey), QStringLiteral("r2"));
        QVERIFY((*c)->me().has_value());
        QCOMPARE((*c)->me()->email, QStringLiteral("new@example.com"));
    }

    // A renewal that is given up may have spent its token on the server; the
    // refusal of that token afterwards does not end the session (nor clear
    // the keyring). Guards against a link fault signing the user out.
    void unansweredRenewalIsNotARejection()
    {
        ScriptedHttpServer server;
        int renewals = 0;
        server.setResponder([&renewals](QTcpSocket *socket, const Request &request) {
            const QByteArray path = pathOf(request);
            if (path == RefreshPath) {
                // The first is spent and never answered; later ones refused.
                if (++renewals > 1)
                    ScriptedHttpServer::writeResponse(socket, 401, R"({"error":"refresh_rejected"})");
            } else if (path == MePath) {
                ScriptedHttpServer::writeResponse(socket, 401, R"({"error":"unauthorized"})");
            }
        });
        AccountProviderSettings settings;
        settings.headerLimit = 300ms;
        settings.refreshLimit = 300ms;
        auto c = client(server, settings, 10);
        c->load();
        AwaitTask::run((*c)->pullMe());
        QCOMPARE(count(server, RefreshPath), 2);
        QVERIFY((*c)->signedIn());
        QCOMPARE(c->secure.peek(AccountProvider::RefreshTokenKey), QStringLiteral("r1"));
    }

    // A refusal without an earlier lost renewal still ends the session.
    void refusedRenewalEndsTheSession()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const Request &request) {
            const QByteArray path = pathOf(request);
            if (path == RefreshPath || path == MePath)
                ScriptedHttpServer::writeResponse(socket, 401, R"({"error":"refresh_rejected"})");
        });
        auto c = client(server, {}, 10);
        c->load();
        AwaitTask::run((*c)->pullMe());
        QVERIFY(!(*c)->signedIn());
        QVERIFY(!c->secure.has(AccountProvider::RefreshTokenKey));
    }

    // ---- Stalled answers ----

    void stalledAnswerEnds_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addRow("profile") << MePath;
        QTest::addRow("catalogue") << QByteArray("/api/v1/locations");
        QTest::addRow("configuration") << ConfigPath;
        QTest::addRow("policy") << QByteArray("/api/v1/me/policy");
    }

    // An answer whose body stops after the headers ends at the answer
    // limit (the client closes the connection), and the next fetch of the
    // same thing goes to the server again: a stalled fetch held in flight
    // would hold its callers (a sign-in's busy state) and be joined for ever.
    void stalledAnswerEnds()
    {
        QFETCH(QByteArray, path);
        ScriptedHttpServer server;
        int seen = 0;
        bool stalledClosed = false;
        server.setResponder([&](QTcpSocket *socket, const Request &request) {
            if (pathOf(request) != path) {
                ScriptedHttpServer::writeResponse(socket, 404, "{}");
                return;
            }
            if (++seen == 1) {
                connect(socket, &QTcpSocket::disconnected, this, [&stalledClosed] { stalledClosed = true; });
                stallAfterHeaders(socket);
                return;
            }
            if (path == MePath)
                ScriptedHttpServer::writeResponse(socket, 200, Profile);
            else if (path == ConfigPath)
                ScriptedHttpServer::writeResponse(socket, 200, R"({"nodes":[]})");
            else if (path == "/api/v1/locations")
                ScriptedHttpServer::writeResponse(socket, 200, R"({"countries":[{"code":"NL"}]})");
            else
                ScriptedHttpServer::writeResponse(socket, 200, R"({"disabled":false})");
        });
        AccountProviderSettings settings;
        settings.answerLimit = 400ms;
        auto c = client(server, settings);
        c->load();
        // Loading fetches the profile and the catalogue by itself.
        const bool startedByLoad = path == MePath || path == "/api/v1/locations";
        std::optional<QCoro::Task<bool>> first;
        if (!startedByLoad)
            first.emplace(fetchSucceeds(*c->account, path));
        QTRY_COMPARE(seen, 1);
        QTRY_VERIFY(stalledClosed);
        if (first)
            QVERIFY(!AwaitTask::run(std::move(*first), 5000));
        QVERIFY(AwaitTask::run(fetchSucceeds(*c->account, path), 5000));
        QCOMPARE(seen, 2);
        QVERIFY((*c)->signedIn());
    }

    // ---- Sign-in ----

    // A sign-in whose answer never comes can be cancelled: busy ends, no
    // error shows, and a session that arrives afterwards is not taken but
    // signed out on the server.
    void signInCanBeCancelled()
    {
        ScriptedHttpServer server;
        QPointer<QTcpSocket> heldLogin;
        server.setResponder([&heldLogin](QTcpSocket *socket, const Request &request) {
            if (pathOf(request) == "/api/v1/auth/login")
                heldLogin = socket;
            else
                ScriptedHttpServer::writeResponse(socket, 200, "{}");
        });
        auto c = client(server);
        AwaitTask::run(c->secure.remove(AccountProvider::AccessTokenKey));
        AwaitTask::run(c->secure.remove(AccountProvider::RefreshTokenKey));
        c->load();
        QVERIFY(!(*c)->signedIn());
        (*c)->loginFromUi(QStringLiteral("a@example.com"), QStringLiteral("password1"), QStringLiteral("en"));
        QVERIFY((*c)->busy());
        QTRY_VERIFY(heldLogin);
        (*c)->cancelSignIn();
        QVERIFY(!(*c)->busy());
        QVERIFY((*c)->loginErrorText().isEmpty());

        ScriptedHttpServer::writeResponse(heldLogin, 200,
                                          R"({"access_token":"late-a","refresh_token":"late-r","expires_in":900})");
        QTRY_COMPARE(count(server, "/api/v1/auth/logout"), 1);
        QCOMPARE(refreshTokenOf(server.requests().last()), QByteArray("late-r"));
        QVERIFY(!(*c)->signedIn());
        QVERIFY(!(*c)->busy());
        QVERIFY(!c->secure.has(AccountProvider::RefreshTokenKey));
    }

    // ---- Profile ----

    void mistypedProfileKeepsCache_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addRow("text for a number") << QByteArray(R"({"account_id":"acc-1","trial_days_left":"4"})");
        QTest::addRow("number beyond every range") << QByteArray(R"({"account_id":"acc-1","trial_days_left":1e400})");
        QTest::addRow("text for a flag") << QByteArray(R"({"account_id":"acc-1","is_trial":"true"})");
        QTest::addRow("number for a text") << QByteArray(R"({"account_id":"acc-1","plan":7})");
        QTest::addRow("list for a date") << QByteArray(R"({"account_id":"acc-1","trial_ends_at":[]})");
        QTest::addRow("number for the id") << QByteArray(R"({"account_id":1})");
        QTest::addRow("not an object") << QByteArray(R"(["acc-1"])");
    }

    // Required fields of the wrong type are a format error: the profile is
    // not taken with defaults ("0 days left") and the cached one stays.
    void mistypedProfileKeepsCache()
    {
        QFETCH(QByteArray, profile);
        ScriptedHttpServer server;
        server.setResponder([profile](QTcpSocket *socket, const Request &request) {
            ScriptedHttpServer::writeResponse(socket, 200, pathOf(request) == MePath ? profile : "{}");
        });
        auto c = client(server);
        const QString cached =
            QStringLiteral(R"({"account_id":"acc-1","email":"old@example.com","plan":"free","email_verified":true,)"
                           R"("device_count":2,"is_trial":true,"trial_ends_at":null,"trial_days_left":9})");
        c->preferences.setString(AccountProvider::MeCacheKey, cached);
        c->load();
        QCOMPARE((*c)->me()->trialDaysLeft, 9);
        AwaitTask::run((*c)->pullMe());
        // Loading pulled the profile once by itself.
        QTRY_COMPARE(count(server, MePath), 2);
        settle();
        QVERIFY((*c)->signedIn());
        QCOMPARE((*c)->me()->email, QStringLiteral("old@example.com"));
        QCOMPARE((*c)->me()->trialDaysLeft, 9);
        QCOMPARE(c->preferences.string(AccountProvider::MeCacheKey), std::optional<QString>(cached));
    }
};

QTEST_GUILESS_MAIN(TestAccountHostileServer)
#include "tst_account_hostile_server.moc"
