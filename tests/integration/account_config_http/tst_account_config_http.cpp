// SPDX-License-Identifier: MIT
// The account configuration on the wire against a scripted loopback server:
// the configuration request's headers, query and 304; the event stream's
// line splitting, statuses, transport failures and cancelling; the error
// report's request and limits; and the binder's hand-off rules with a real
// tunnel holder over the fake core.
#include "ScriptedHttpServer.h"
#include "services/account/AccountConfigBinder.h"
#include "services/account/AccountProvider.h"
#include "services/account/AccountService.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/ClientErrorReporter.h"
#include "services/account/ConfigEventStream.h"
#include "services/account/HttpClientException.h"
#include "services/account/ResponseFormatException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "services/system/AppLifecycle.h"
#include "services/tunnel/ConnectivityProbe.h"
#include "services/tunnel/TunnelProvider.h"
#include "support/AwaitTask.h"
#include "support/FakeCore.h"
#include "support/ManualOneShotTimer.h"
#include "support/StubHostPlatform.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Puts the real account code on one end of a loopback connection and a scripted server on the
// other, so a test can check both what was sent and how each answer is taken. The request and
// stream tests use the bare client from service(); the report tests add a stored session through
// signedIn(); the binder tests join that account holder to a tunnel holder and watch the
// hand-offs. Scripts and tests work on the same sockets in one event loop, so a test has to let
// the loop run, with AwaitTask, a QTRY check or qWait(), before the server can answer.
const QString AccessToken = QStringLiteral("access-1");

// What one event stream delivered.
struct StreamOutcome {
    // Names in order of arrival, so comparing the list checks the order as well.
    QStringList events;
    std::exception_ptr error;
    // Set by a clean end alone. The failure tests check that it stays false beside an error, as a
    // stream is to end in one way only.
    bool done = false;
    bool finished() const { return done || error; }
};

// The callbacks hold a reference to `outcome`, so it has to exist for as long as the stream may
// call them. This also sends the request, so the server's script must be set before.
void listenInto(ConfigEventStream &stream, StreamOutcome &outcome)
{
    ConfigEventStream::Listener listener;
    listener.onEvent = [&outcome](const QString &name) { outcome.events << name; };
    listener.onError = [&outcome](std::exception_ptr error) { outcome.error = error; };
    listener.onDone = [&outcome] { outcome.done = true; };
    stream.listen(std::move(listener));
}

// Whether the other end has closed the connection. The socket is asked
// itself (a read that finds the end), not only its state: under Wine the
// asynchronous close notice sometimes never arrives (the state stayed
// "connected" for 5 s though a read found the end at once).
bool peerHasClosed(QTcpSocket &socket)
{
    // The zero limit keeps this from blocking, so a QTRY check can call it over and over.
    if (socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForReadyRead(0);
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Writes the status line and headers of an open-ended body, then the body
// pieces one event-loop turn apart, then closes the connection.
void writeStream(QTcpSocket *socket, int status, QList<QByteArray> pieces, bool close = true)
{
    // No length is announced, so the body lasts until the connection closes. That is what makes
    // the close at the end a clean finish for the client.
    socket->write(ScriptedHttpServer::statusLine(status)
                  + "Content-Type: text/event-stream\r\nConnection: close\r\n\r\n");
    socket->flush();
    // Three pieces go out after 20, 40 and 60 ms, and the close follows at 100 ms. The gaps let
    // the pieces arrive as separate reads, on which the cases with a split CRLF or a split
    // character depend.
    int delay = 20;
    for (const QByteArray &piece : pieces) {
        // The socket is the timer's context object, so a piece that is still due when the socket
        // is destroyed is dropped. The piece is captured by value because the list is gone by
        // then.
        QTimer::singleShot(delay, socket, [socket, piece] {
            socket->write(piece);
            socket->flush();
        });
        delay += 20;
    }
    if (close)
        QTimer::singleShot(delay + 20, socket, [socket] { socket->disconnectFromHost(); });
}

// Answers at once and without network access, so the tunnel holder's probe result does not depend
// on the machine that runs the test.
class NoProbe : public ConnectivityProbe {
public:
    QCoro::Task<Outcome> probe() override { co_return Outcome::Resolved; }
};

// Only the issue text and the hosts vary. Two bodies with the same issuedAt and swapped hosts
// therefore differ in nothing but the node order, which binderHandOffRules() relies on. No hosts
// give an empty "nodes" array, not a missing one.
QByteArray configBody(const QString &issuedAt, const QStringList &hosts)
{
    QJsonArray nodes;
    for (const QString &host : hosts)
        nodes.append(QJsonObject{{"host", host}});
    const QJsonObject config{{"issued_at", issuedAt},
                             {"expires_at", "2027-01-01T00:00:00Z"},
                             {"tunnel", QJsonObject{{"user_id", "u-1"}, {"psk", "k-1"}}},
                             {"nodes", nodes}};
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Keeps the order of the configurations, so the comparisons in the binder tests check the order
// too.
QStringList serversOf(const QList<TunnelConfig> &configs)
{
    QStringList servers;
    for (const TunnelConfig &c : configs)
        servers << c.server;
    return servers;
}

} // namespace

class TestAccountConfigHttp : public QObject {
    Q_OBJECT

    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    // Built from m_ffi, so it has to be declared after it. Both last for the whole run, and init()
    // resets only the fake core between tests.
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;

    // A client without a stored session: the tests hand it the access token with each call. The
    // limit of 5 s is there for tests that expect an answer; a test of the time-out itself passes
    // a shorter one.
    std::shared_ptr<AccountService> service(const ScriptedHttpServer &server,
                                            std::chrono::milliseconds headerLimit = 5000ms)
    {
        return AccountService::create(server.baseUrl(), QStringLiteral("Windows"), &QDateTime::currentDateTime,
                                      headerLimit);
    }

    // A signed-in account holder whose server is the scripted one.
    struct SignedIn {
        // The stub host platform is pointed at this folder, which is deleted along with the
        // struct.
        QTemporaryDir folder;
        MemoryPreferencesStore preferences;
        MemorySecureStore secure;
        std::unique_ptr<StubHostPlatform> host;
        // Shared with the timer factory in the settings, so the log lasts as long as either of
        // them needs it.
        std::shared_ptr<ManualOneShotTimer::Log> reconnects = std::make_shared<ManualOneShotTimer::Log>();
        // Built on the stores and the host above. Members are destroyed in reverse order, so as
        // the last one it goes before the things it uses.
        std::unique_ptr<AccountProvider> account;
    };

    std::unique_ptr<SignedIn> signedIn(const ScriptedHttpServer &server, bool withSession = true)
    {
        // Kept on the heap and passed on by pointer, so the stores stay at one address after the
        // account holder has been built on them.
        auto s = std::make_unique<SignedIn>();
        s->host = std::make_unique<StubHostPlatform>(s->folder.path());
        // The session is written to the secure store before the account holder is made, and load()
        // finds it there. No sign-in request is needed, so the server sees none.
        if (withSession) {
            AwaitTask::run(s->secure.write(AccountProvider::AccessTokenKey, AccessToken));
            AwaitTask::run(s->secure.write(AccountProvider::RefreshTokenKey, QStringLiteral("refresh-1")));
            // An hour ahead, so the access token counts as current and no token refresh mixes with
            // the requests being counted.
            AwaitTask::run(s->secure.write(AccountProvider::AccessExpiresAtKey,
                                           Session::expiryText(QDateTime::currentDateTime().addSecs(3600))));
        }
        AccountProviderSettings settings;
        settings.defaultBaseUrl = server.baseUrl();
        settings.reconnectTimerFactory = ManualOneShotTimer::factory(s->reconnects);
        s->account = std::make_unique<AccountProvider>(s->preferences, s->secure, m_bridge, *s->host,
                                                       AccountProvider::Clock(), settings);
        AwaitTask::run(s->account->load());
        return s;
    }

    // Counts by the beginning of the target, so queries and deeper paths are included. For
    // "/api/v1/me/config" that would take in the event stream as well; exactCount() is for such
    // cases.
    static int countOf(const ScriptedHttpServer &server, const QByteArray &pathPrefix)
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.target.startsWith(pathPrefix) ? 1 : 0;
        return count;
    }

    // The whole target has to match, query included. "/api/v1/me" thus counts the profile pulls
    // and none of the configuration requests below that path.
    static int exactCount(const ScriptedHttpServer &server, const QByteArray &target)
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.target == target ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
        QVERIFY(m_core.loaded());
    }

    void init() { m_core.reset(); }

    // ---- Configuration request ----

    void configQuery_data()
    {
        QTest::addColumn<LocationSelection>("selection");
        QTest::addColumn<QByteArray>("target");
        LocationSelection countryOnly;
        countryOnly.country = QStringLiteral("de");
        LocationSelection full;
        full.country = QStringLiteral("de");
        full.city = QStringLiteral("Frankfurt am Main");
        full.server = QStringLiteral("de-1");
        full.entryCountry = QStringLiteral("nl");
        // An empty text rather than a missing one; the expected target has no entry_city at all.
        full.entryCity = QStringLiteral("");
        full.entryServer = QStringLiteral("nl&1");
        QTest::addRow("auto") << LocationSelection{} << QByteArray("/api/v1/me/config");
        QTest::addRow("country only") << countryOnly << QByteArray("/api/v1/me/config?country=de");
        // The spaces become %20 and the ampersand %26, so "nl&1" remains one value instead of
        // starting another parameter.
        QTest::addRow("every field, encoded, empty skipped")
            << full
            << QByteArray("/api/v1/me/config?country=de&city=Frankfurt%20am%20Main&server_id=de-1"
                          "&entry_country=nl&entry_server_id=nl%261");
    }
    void configQuery()
    {
        QFETCH(LocationSelection, selection);
        QFETCH(QByteArray, target);
        ScriptedHttpServer server;
        AwaitTask::run(service(server)->getConfig(AccessToken, selection, std::nullopt));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, target);
    }

    // The tag goes out only when given; a 304 gives no configuration and
    // the tag that was sent; the "etag" header is read in any letter case.
    void configEntityTag()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            // The script tells the two requests apart by this header alone: with it the answer is
            // a 304, without it a full configuration.
            if (request.header("If-None-Match")) {
                // The 304 names a different tag, so the last check can tell the tag that was sent
                // from the one received here.
                socket->write(ScriptedHttpServer::statusLine(304) + "etag: \"other\"\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            const QByteArray body = R"({"nodes":[]})";
            socket->write(ScriptedHttpServer::statusLine(200) + "Content-Type: application/json\r\neTaG: \"v1\"\r\n"
                          + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
        const auto api = service(server);
        const ClientConfigBlob first = AwaitTask::run(api->getConfig(AccessToken, {}, std::nullopt));
        QVERIFY(!server.requests().last().header("If-None-Match"));
        QCOMPARE(server.requests().last().header("Authorization"), std::optional<QByteArray>("Bearer access-1"));
        QVERIFY(first.config.has_value());
        QCOMPARE(first.etag, std::optional<QString>("\"v1\""));

        // The tag goes back just as it came. Its quotation marks belong to the value, and the
        // header check below expects them.
        const ClientConfigBlob second = AwaitTask::run(api->getConfig(AccessToken, {}, first.etag));
        QCOMPARE(server.requests().last().header("If-None-Match"), std::optional<QByteArray>("\"v1\""));
        QVERIFY(!second.config.has_value());
        QCOMPARE(second.etag, std::optional<QString>("\"v1\""));
    }

    void configFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("server error") << 500 << QByteArray("{}");
        // Valid JSON under a good status, so the type of the top-level value is all that can make
        // it fail.
        QTest::addRow("not an object") << 200 << QByteArray("[1]");
        QTest::addRow("not JSON") << 200 << QByteArray("<html>");
    }
    void configFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        server.replyWith(status, body);
        // Accepts whatever is derived from std::exception: the test fixes that these answers fail,
        // not with which type.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 AwaitTask::run(service(server)->getConfig(AccessToken, {}, std::nullopt)));
    }

    // ---- Event stream ----

    // Lines end at LF, CR or CRLF, also when a CRLF is split between two
    // reads; only "event:" lines yield, trimmed; the last line may lack its
    // break; nothing goes out before listen().
    void streamLines()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            // The cuts fall at awkward places. The three bytes of the euro sign arrive as two and
            // one; "spaced" has its CR in one piece and its LF in the next, which must count as a
            // single break; "cr_only" ends at a bare CR and has no space after the colon; "tail"
            // comes apart from its field name and is delivered when the body ends. The comment,
            // data and id lines yield nothing.
            writeStream(socket, 200,
                        {": connected\n\n", "event: config_changed\ndata: {\"revision\":2}\n\n", "event: \xe2\x82",
                         "\xac-euro\n", "event:  spaced  \r", "\nid: 7\revent:cr_only\r",
                         "data: x\r\nevent: ", "tail"});
        });
        const auto api = service(server);
        std::unique_ptr<ConfigEventStream> stream = api->streamConfigEvents(AccessToken);
        // Gives a request sent too early the time to show up before the check that there is none.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());

        StreamOutcome outcome;
        listenInto(*stream, outcome);
        QTRY_VERIFY(outcome.finished());
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.events,
                 (QStringList{"config_changed", QStringLiteral("\u20ac-euro"), "spaced", "cr_only", "tail"}));
        const ScriptedHttpServer::Request &request = server.requests().first();
        QCOMPARE(request.target, QByteArray("/api/v1/me/config/stream"));
        QCOMPARE(request.header("Accept"), std::optional<QByteArray>("text/event-stream"));
        QCOMPARE(request.header("Cache-Control"), std::optional<QByteArray>("no-cache"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer access-1"));
    }

    void streamFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("expected");
        // The expected text is the kind, code and status that streamFailures() puts together from
        // the exception; "format" stands for a ResponseFormatException.
        QTest::addRow("401") << 401 << QList<QByteArray>{} << "auth:stream_unauthorized:401";
        QTest::addRow("403") << 403 << QList<QByteArray>{} << "auth:stream_unauthorized:403";
        QTest::addRow("500") << 500 << QList<QByteArray>{} << "api:stream_http:500";
        // A success status in HTTP terms, but one without a stream, so it is reported in the same
        // way as the 500.
        QTest::addRow("204") << 204 << QList<QByteArray>{} << "api:stream_http:204";
        // The byte 0xff does not occur in valid UTF-8, so this fails as soon as it is decoded.
        QTest::addRow("malformed UTF-8") << 200 << QList<QByteArray>{"event: a\n", "event: \xff\xfe\n"} << "format";
        // Two of a character's three bytes. They could still be completed by a further read, so
        // only the end of the body makes them an error.
        QTest::addRow("body ends inside a character")
            << 200 << QList<QByteArray>{"event: a\n", "event: \xe2\x82"} << "format";
        // A line that never ends must not grow the buffer without bound.
        const QByteArray quarter(EventStreamReader::MaxLineLength / 4, 'x');
        // The five quarters come to about one and a quarter times the limit with no line break
        // among them, so the reader has to fail on the length of an unfinished line.
        QTest::newRow("endless line") << 200
                                      << QList<QByteArray>{"event: a\n", "data: " + quarter, quarter, quarter, quarter,
                                                           quarter}
                                      << "format";
        // The prefix takes this line just over the limit, and its break comes in the same piece.
        // The length therefore has to be checked on finished lines too, not only on what is left
        // waiting.
        QTest::newRow("overlong line in one piece")
            << 200 << QList<QByteArray>{"data: " + quarter + quarter + quarter + quarter + "\nevent: b\n"} << "format";
    }
    void streamFailures()
    {
        QFETCH(int, status);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, expected);
        ScriptedHttpServer server;
        server.setResponder([status, pieces](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            writeStream(socket, status, pieces);
        });
        const auto api = service(server);
        std::unique_ptr<ConfigEventStream> stream = api->streamConfigEvents(AccessToken);
        StreamOutcome outcome;
        listenInto(*stream, outcome);
        QTRY_VERIFY(outcome.finished());
        QVERIFY(outcome.error);
        QString got;
        try {
            // An exception_ptr shows its type only when rethrown. The handlers turn it into the
            // text form used in the data rows; an exception of another type would leave the test
            // function.
            std::rethrow_exception(outcome.error);
        } catch (const AuthException &e) {
            got = QStringLiteral("auth:%1:%2").arg(e.code()).arg(e.statusCode());
        } catch (const ApiException &e) {
            got = QStringLiteral("api:%1:%2").arg(e.message()).arg(e.statusCode());
        } catch (const ResponseFormatException &) {
            got = QStringLiteral("format");
        }
        QCOMPARE(got, expected);
        // An error is the whole ending: onDone must not have been called as well.
        QVERIFY(!outcome.done);
    }

    // A refused connection and headers that never come are stream errors.
    void streamTransportFailures()
    {
        quint16 closedPort = 0;
        {
            // Lives just long enough to be given a free port. Once it is gone nothing listens
            // there, so a connection to that port is refused.
            ScriptedHttpServer gone;
            closedPort = gone.port();
        }
        auto refused = AccountService::create(QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort),
                                              QStringLiteral("Windows"), &QDateTime::currentDateTime);
        std::unique_ptr<ConfigEventStream> first = refused->streamConfigEvents(AccessToken);
        StreamOutcome refusedOutcome;
        listenInto(*first, refusedOutcome);
        QTRY_VERIFY(refusedOutcome.finished());
        QVERIFY_THROWS_EXCEPTION(HttpClientException, std::rethrow_exception(refusedOutcome.error));

        ScriptedHttpServer silent;
        // Takes the request and never answers, so no headers come and the 200 ms limit of the
        // client below has to end the wait.
        silent.setResponder([](QTcpSocket *, const ScriptedHttpServer::Request &) {});
        const auto slow = service(silent, 200ms);
        std::unique_ptr<ConfigEventStream> second = slow->streamConfigEvents(AccessToken);
        StreamOutcome silentOutcome;
        listenInto(*second, silentOutcome);
        QTRY_VERIFY_WITH_TIMEOUT(silentOutcome.finished(), 3000);
        try {
            std::rethrow_exception(silentOutcome.error);
        } catch (const HttpClientException &e) {
            QCOMPARE(e.kind(), HttpClientException::Kind::Timeout);
        }
    }

    // Heartbeats keep a quiet stream open past the silence limit; once
    // nothing more arrives it fails as a time-out, and the connection is
    // closed. The server keeps its end open throughout.
    void silentStreamFails()
    {
        ScriptedHttpServer server;
        QPointer<QTcpSocket> serverSide;
        QList<QByteArray> pieces(30, QByteArray(":\n")); // 20 ms apart: 600 ms of heartbeats
        pieces.append("event: after_heartbeats\n");
        server.setResponder([&serverSide, pieces](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            serverSide = socket;
            writeStream(socket, 200, pieces, false);
        });
        const auto api = service(server);
        std::unique_ptr<ConfigEventStream> stream = api->streamConfigEvents(AccessToken);
        // Half of the 600 ms of heartbeats. The event behind them can arrive only if the limit
        // starts anew with the data received, and not once for the whole stream.
        stream->setSilenceLimit(300ms);
        StreamOutcome outcome;
        listenInto(*stream, outcome);
        QTRY_VERIFY(outcome.finished());
        QCOMPARE(outcome.events, QStringList{"after_heartbeats"});
        QVERIFY(!outcome.done);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const HttpClientException &e) {
            QCOMPARE(e.kind(), HttpClientException::Kind::Timeout);
            // A limit of 300 ms is worded as 1 s: the message counts in whole seconds and does not
            // show a zero here.
            QCOMPARE(e.message(), QStringLiteral("event stream silent for 1s"));
        }
        // The pointer turns null when the server's socket object is deleted, which counts as
        // closed as well.
        QTRY_VERIFY(!serverSide || serverSide->state() != QAbstractSocket::ConnectedState);
    }

    // A stream cut while open is an error, not a clean end.
    void streamCutIsError()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            // Announces more body than it sends, then drops the connection.
            socket->write(ScriptedHttpServer::statusLine(200)
                          + "Content-Type: text/event-stream\r\nContent-Length: 1000\r\n\r\nevent: a\n");
            socket->flush();
            // Only 9 of the announced 1000 bytes have been sent by then. The 50 ms give the client
            // time to read them, so "a" is delivered before the connection drops.
            QTimer::singleShot(50, socket, [socket] { socket->abort(); });
        });
        const auto api = service(server);
        std::unique_ptr<ConfigEventStream> stream = api->streamConfigEvents(AccessToken);
        StreamOutcome outcome;
        listenInto(*stream, outcome);
        QTRY_VERIFY(outcome.finished());
        QCOMPARE(outcome.events, QStringList{"a"});
        QVERIFY(outcome.error);
    }

    // After cancel() nothing more arrives and the connection is closed.
    void streamCancel()
    {
        ScriptedHttpServer server;
        QPointer<QTcpSocket> serverSide;
        server.setResponder([&serverSide](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            serverSide = socket;
            // The server leaves the connection open, so a close seen later is the work of
            // cancel().
            writeStream(socket, 200, {"event: one\n"}, false);
        });
        const auto api = service(server);
        std::unique_ptr<ConfigEventStream> stream = api->streamConfigEvents(AccessToken);
        StreamOutcome outcome;
        listenInto(*stream, outcome);
        QTRY_COMPARE(outcome.events.size(), 1);
        stream->cancel();
        // Sent while the server may still see an open connection, so an event does come in after
        // the cancel and has to be ignored.
        serverSide->write("event: two\n");
        QTRY_VERIFY(peerHasClosed(*serverSide));
        QTest::qWait(50);
        QCOMPARE(outcome.events.size(), 1);
        // Cancelling is not an ending of the stream: neither onDone nor onError is called for it.
        QVERIFY(!outcome.finished());
    }

    // ---- Error reports ----

    // The access token goes as it is, one request whatever the answer.
    void reportRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("accepted") << 202;
        QTest::addRow("unauthorized") << 401;
        QTest::addRow("server error") << 500;
    }
    void reportRequest()
    {
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.setResponder([status](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            // Only the report gets the status of the row. Other requests of the account holder get
            // a 404, so they cannot be taken for the answer under test.
            ScriptedHttpServer::writeResponse(socket, request.target.endsWith("client-errors") ? status : 404, "{}");
        });
        auto s = signedIn(server);
        ClientErrorReporter reporter(*s->account);
        AwaitTask::run(reporter.report(QStringLiteral("handshake failed"), QStringLiteral("1.2.3.4:443"),
                                       QStringLiteral("front.example")));
        QCOMPARE(countOf(server, "/api/v1/support/client-errors"), 1);
        // A 401 does not lead to a token refresh either, which would show up as a request here.
        QCOMPARE(countOf(server, "/api/v1/auth/refresh"), 0);
        // The account holder may have sent requests of its own, so the report is looked up by its
        // path and not by its position.
        const auto reports = std::find_if(server.requests().begin(), server.requests().end(), [](const auto &request) {
            return request.target == "/api/v1/support/client-errors";
        });
        QVERIFY(reports != server.requests().end());
        const ScriptedHttpServer::Request &sent = *reports;
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Authorization"), std::optional<QByteArray>("Bearer access-1"));
        QCOMPARE(sent.header("Content-Type"), std::optional<QByteArray>("application/json"));
        // Compared with the reporter's own body(), so this checks that those bytes arrive
        // unchanged rather than what they contain.
        QCOMPARE(sent.body, ClientErrorReporter::body(QStringLiteral("handshake failed"), QStringLiteral("1.2.3.4:443"),
                                                      QStringLiteral("front.example")));
    }

    // Without a stored session there is no token to send, so report() ends normally and no request
    // goes out.
    void reportSignedOut()
    {
        ScriptedHttpServer server;
        server.replyWith(404, "{}");
        auto s = signedIn(server, false);
        ClientErrorReporter reporter(*s->account);
        AwaitTask::run(reporter.report(QStringLiteral("boom")));
        QCOMPARE(countOf(server, "/api/v1/support/client-errors"), 0);
    }

    // A server that never answers is given up after the limit, with a log line.
    void reportGivesUp()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            // Only the report is left without an answer. The 404 for the rest keeps the account
            // holder from waiting on requests that are not being tested.
            if (!request.target.endsWith("client-errors"))
                ScriptedHttpServer::writeResponse(socket, 404, "{}");
        });
        auto s = signedIn(server);
        ClientErrorReporter reporter(*s->account, 200ms);
        // Registered before the call. Qt Test fails a test when an announced message does not
        // come, so this is also the check for the log line.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^ClientErrorReporter: report failed: ")));
        QElapsedTimer elapsed;
        elapsed.start();
        AwaitTask::run(reporter.report(QStringLiteral("boom")), 3000);
        // Far above the 200 ms limit, for slow machines, yet below the 3000 given to AwaitTask.
        // The reporter itself must have ended the wait, and without throwing.
        QVERIFY(elapsed.elapsed() < 2000);
        QCOMPARE(countOf(server, "/api/v1/support/client-errors"), 1);
    }

    // ---- Binder ----

    // The hand-off rules, step by step over one mounted binder: the first
    // configuration always goes over; a node order change does not; a new
    // "issued_at" does; a wanted configuration missing from the tunnel
    // holder goes over again with the same tag; removing every node removes
    // the managed configurations and keeps the user's own.
    void binderHandOffRules()
    {
        // The script refers to this variable, so assigning a new body changes what the next
        // request gets.
        QByteArray body = configBody(QStringLiteral("t1"), {"a.example:443", "b.example:443"});
        ScriptedHttpServer server;
        server.setResponder([&body](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            // The stream's path begins with the same text, so it has to be ruled out by name. As
            // it gets a 404, no events arrive and the test asks for each refresh itself.
            if (request.target.startsWith("/api/v1/me/config") && !request.target.contains("stream"))
                ScriptedHttpServer::writeResponse(socket, 200, body);
            else
                ScriptedHttpServer::writeResponse(socket, 404, "{}");
        });
        auto s = signedIn(server);
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, *s->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        TunnelConfig imported;
        imported.server = QStringLiteral("imported.example:443");
        // Added before the binder starts, so it stands first in the lists below. It belongs to the
        // user and has to survive every hand-off.
        tunnel.addConfig(imported);
        AppLifecycle lifecycle;

        AccountConfigBinder binder(*s->account, tunnel, lifecycle);
        // Set up before start(), so the first hand-off cannot be missed.
        QSignalSpy handedOff(&binder, &AccountConfigBinder::handedOff);
        binder.start();
        QTRY_COMPARE(handedOff.count(), 1);
        QCOMPARE(serversOf(tunnel.configs()), (QStringList{"imported.example:443", "a.example:443", "b.example:443"}));
        QVERIFY(tunnel.isManaged(QStringLiteral("a.example:443")));
        QVERIFY(!tunnel.isManaged(QStringLiteral("imported.example:443")));
        const QString firstTag = handedOff.first().first().toString();

        body = configBody(QStringLiteral("t1"), {"b.example:443", "a.example:443"});
        AwaitTask::run(s->account->refreshConfig());
        // Shows that the new order did reach the account holder. Without this, an unchanged number
        // of hand-offs would also fit a refresh that brought nothing.
        QCOMPARE(s->account->config()->value("nodes").toArray().first().toObject().value("host").toString(),
                 QStringLiteral("b.example:443"));
        QCOMPARE(handedOff.count(), 1);

        body = configBody(QStringLiteral("t2"), {"b.example:443", "a.example:443"});
        AwaitTask::run(s->account->refreshConfig());
        // Checked at once, without a retry: the hand-off has to be done when refreshConfig() ends.
        QCOMPARE(handedOff.count(), 2);
        const QString secondTag = handedOff.last().first().toString();
        QVERIFY(secondTag != firstTag);

        // Index 0 holds the imported configuration, so index 1 is a managed one.
        TunnelConfig onlyA = tunnel.configs().at(1);
        // Drops one of the two managed servers behind the binder's back. The binder has to put it
        // back before this call returns, as the count is compared right after it.
        tunnel.syncManagedConfigs({onlyA});
        QCOMPARE(handedOff.count(), 3);
        QCOMPARE(handedOff.last().first().toString(), secondTag);
        QVERIFY(tunnel.isManaged(QStringLiteral("b.example:443")));

        body = configBody(QStringLiteral("t3"), {});
        AwaitTask::run(s->account->refreshConfig());
        // An empty node list is a configuration like the others and counts as a hand-off, here the
        // fourth.
        QCOMPARE(handedOff.count(), 4);
        QCOMPARE(serversOf(tunnel.configs()), QStringList{"imported.example:443"});
        QVERIFY(tunnel.managedServers().isEmpty());
    }

    // Life cycle: resumed refreshes and starts the stream, suspended stops
    // it, losing focus changes nothing; the periodic refresh runs; teardown
    // stops the stream and leaves the tunnel holder alone afterwards.
    void binderLifecycle()
    {
        QByteArray body = configBody(QStringLiteral("t1"), {"a.example:443"});
        ScriptedHttpServer server;
        server.setResponder([&body](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            if (request.target.startsWith("/api/v1/me/config") && !request.target.contains("stream"))
                ScriptedHttpServer::writeResponse(socket, 200, body);
            else
                ScriptedHttpServer::writeResponse(socket, 404, "{}");
        });
        auto s = signedIn(server);
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, *s->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        AppLifecycle lifecycle;
        AccountConfigBinderTiming timing;
        // Short enough for several periodic refreshes to pass while the test waits.
        timing.refreshPeriod = 100ms;
        auto binder = std::make_unique<AccountConfigBinder>(*s->account, tunnel, lifecycle, timing);
        binder->start();
        // Checked before the event loop has run again: start() asks for the stream itself and does
        // not wait for a first configuration.
        QVERIFY(s->account->configStreamWanted());
        QTRY_COMPARE(serversOf(tunnel.configs()), QStringList{"a.example:443"});

        // The periodic refresh keeps asking.
        QTRY_VERIFY(exactCount(server, "/api/v1/me/config") >= 4);

        lifecycle.setState(Qt::ApplicationInactive);
        QVERIFY(s->account->configStreamWanted());
        lifecycle.setState(Qt::ApplicationSuspended);
        QVERIFY(!s->account->configStreamWanted());
        // Earlier steps may have pulled the profile already, so the resume is measured against
        // this count and has to add exactly one.
        const int profilePulls = exactCount(server, "/api/v1/me");
        lifecycle.setState(Qt::ApplicationActive);
        QVERIFY(s->account->configStreamWanted());
        QTRY_COMPARE(exactCount(server, "/api/v1/me"), profilePulls + 1);

        // Destruction is the teardown. The stream has to be given up within it, as the next check
        // does not wait.
        binder.reset();
        QVERIFY(!s->account->configStreamWanted());
        // The account holder lives on and fetches this configuration, but with the binder gone its
        // server must not reach the tunnel holder.
        body = configBody(QStringLiteral("t2"), {"c.example:443"});
        AwaitTask::run(s->account->refreshConfig());
        QCOMPARE(serversOf(tunnel.configs()), QStringList{"a.example:443"});
    }

    // A configuration whose nodes have the wrong type hands nothing over.
    // While the account has no configuration, a burst of tunnel
    // notifications (one a second while connected) makes one fetch at a
    // time, and a failed fetch holds the next one back, longer each time.
    void binderJoinsFetchesOfAMissingConfig()
    {
        ScriptedHttpServer server;
        // Configuration requests are parked here until the test answers them, so a fetch can be
        // kept in flight for as long as a check needs.
        QList<QTcpSocket *> waiting;
        server.setResponder([&waiting](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            if (request.target == "/api/v1/me/config")
                waiting.append(socket); // answered by the test
            else
                ScriptedHttpServer::writeResponse(socket, 404, "{}");
        });
        auto s = signedIn(server);
        QVERIFY(!s->account->config());
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, *s->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        AppLifecycle lifecycle;
        AccountConfigBinderTiming timing;
        // Longer than the 200 and 50 ms of waiting after the failure, so the check that nothing
        // new is sent falls inside the hold-back.
        timing.firstMissingRetry = 800ms;
        // start() is not called in this test: a binder reacts to the tunnel holder's notifications
        // from its construction on.
        AccountConfigBinder binder(*s->account, tunnel, lifecycle, timing);
        const auto configFetches = [&server] { return exactCount(server, "/api/v1/me/config"); };

        // The signals follow one another without a turn of the event loop, so they act as one
        // burst and must lead to a single fetch.
        for (int i = 0; i < 20; ++i)
            emit tunnel.changed();
        QTRY_COMPARE(configFetches(), 1);
        for (int i = 0; i < 20; ++i)
            emit tunnel.changed();
        QTest::qWait(50);
        QCOMPARE(configFetches(), 1); // joined while in flight

        // Taking the socket out of the list leaves the next takeFirst() to the second fetch.
        ScriptedHttpServer::writeResponse(waiting.takeFirst(), 503, "{}");
        QTest::qWait(200); // the answer crosses loopback
        for (int i = 0; i < 20; ++i)
            emit tunnel.changed();
        QTest::qWait(50);
        QCOMPARE(configFetches(), 1); // held back after the failure
        QVERIFY(!s->account->config());

        // Once the hold-back has passed, a notification fetches again.
        QTRY_VERIFY((emit tunnel.changed(), configFetches() == 2));
        // The second fetch succeeds, so the configuration reaches the account holder and from
        // there the tunnel holder.
        ScriptedHttpServer::writeResponse(waiting.takeFirst(), 200,
                                          configBody(QStringLiteral("t1"), {"a.example:443"}));
        QTRY_VERIFY(s->account->config().has_value());
        QTRY_COMPARE(serversOf(tunnel.configs()), QStringList{"a.example:443"});
    }

    // Here "nodes" is an object where an array is expected, while the fields around it are in
    // order, so the node list alone decides the outcome.
    void binderMalformedConfig()
    {
        QByteArray body = R"({"issued_at":"t1","tunnel":{"user_id":"u","psk":"k"},"nodes":{"host":"a:1"}})";
        ScriptedHttpServer server;
        server.setResponder([&body](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            const bool config = request.target.startsWith("/api/v1/me/config") && !request.target.contains("stream");
            ScriptedHttpServer::writeResponse(socket, config ? 200 : 404, config ? body : QByteArray("{}"));
        });
        auto s = signedIn(server);
        MemoryPreferencesStore tunnelPrefs;
        TunnelProvider tunnel(m_bridge, tunnelPrefs, *s->host, std::make_unique<NoProbe>());
        AwaitTask::run(tunnel.loadConfig());
        AppLifecycle lifecycle;
        AccountConfigBinder binder(*s->account, tunnel, lifecycle);
        QSignalSpy handedOff(&binder, &AccountConfigBinder::handedOff);
        AwaitTask::run(s->account->refreshConfig());
        // The account holder does keep this configuration. That nothing is handed over is
        // therefore the binder's decision and not the result of a failed fetch.
        QVERIFY(s->account->config().has_value());
        QCOMPARE(handedOff.count(), 0);
        QVERIFY(tunnel.configs().isEmpty());
    }
};

// Runs on a QCoreApplication. The application states are set by hand through AppLifecycle, so no
// GUI application has to report them.
QTEST_GUILESS_MAIN(TestAccountConfigHttp)
#include "tst_account_config_http.moc"
