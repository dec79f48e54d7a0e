// SPDX-License-Identifier: MIT
// The HTTP client and the REST client against a scripted loopback server:
// exactly what goes over the wire, and how every answer is read.
#include "ScriptedHttpServer.h"
#include "services/account/AccountService.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/HttpClientException.h"
#include "services/account/PlainHttpClient.h"
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/account/UserAgentClient.h"
#include "services/host/UserAgent.h"
#include "support/AwaitTask.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// The service's clock is pinned to this moment, so expiry times can be compared exactly: an answer
// with expires_in 600 must give a session that ends at 12:10:00.
const QDateTime FixedNow(QDate(2025, 3, 1), QTime(12, 0));

// The three strings come back in the expected request bodies as device_id, platform and
// hw_id_kind, placed after the common fields. Changing one means changing the rows of
// methodsAndPaths_data.
const DeviceIdentity Identity{
    QStringLiteral("dev-1"), QStringLiteral("windows"), QStringLiteral("machine_guid"), {}, {}};

// Builds a service that talks to the scripted server, with "Windows" as its device label and
// FixedNow as its clock. The label reappears as device_label in the expected bodies. The service
// gets just the server's URL, so the server has to stay alive until the operation has been
// awaited.
std::shared_ptr<AccountService> serviceFor(const ScriptedHttpServer &server, std::chrono::milliseconds limit = 5s)
{
    return AccountService::create(
        server.baseUrl(), QStringLiteral("Windows"), [] { return FixedNow; }, limit);
}

// Runs one endpoint operation by name, dropping its result.
QCoro::Task<void> runOperation(std::shared_ptr<AccountService> service, QString operation)
{
    // The shared pointer is a by-value parameter, so it lives in the coroutine frame and this
    // reference stays valid across each co_await below, even when the caller passed a temporary.
    AccountService &s = *service;
    // Has to match the "Bearer tok" that methodsAndPaths expects on authenticated calls.
    const QString token = QStringLiteral("tok");
    // The names are those in the operation column of the data tables. The arguments matter as
    // well: they are what the expected bodies and targets are built from. An unknown name throws
    // before a request is made, so a misspelt row fails instead of passing unnoticed.
    if (operation == QLatin1String("login"))
        co_await s.login(Identity, QStringLiteral("a@b.c"), QStringLiteral("en"), QStringLiteral("pw"));
    else if (operation == QLatin1String("register"))
        co_await s.registerAccount(Identity, QStringLiteral("a@b.c"), QStringLiteral("ru"), QStringLiteral("pw"));
    else if (operation == QLatin1String("passphraseSignup"))
        co_await s.passphraseSignup(Identity, QStringLiteral("kk"));
    else if (operation == QLatin1String("passphraseLogin"))
        co_await s.passphraseLogin(QStringLiteral("K7M3-X9YA"), Identity, QStringLiteral("fa"), QStringLiteral("p w"));
    else if (operation == QLatin1String("oauthGoogle"))
        co_await s.oauthGoogle(Identity, QStringLiteral("idt"), QStringLiteral("zh"));
    else if (operation == QLatin1String("qrStart"))
        co_await s.qrStart();
    else if (operation == QLatin1String("qrPoll"))
        co_await s.qrPoll(QStringLiteral("n1"));
    else if (operation == QLatin1String("qrApprove"))
        co_await s.qrApprove(token, QStringLiteral("Windows (via QR)"), QStringLiteral("n1"));
    else if (operation == QLatin1String("createWebHandoff"))
        co_await s.createWebHandoff(token, QStringLiteral("/billing"));
    else if (operation == QLatin1String("attachEmail"))
        co_await s.attachEmail(token, QStringLiteral("a@b.c"), QStringLiteral("password1"));
    else if (operation == QLatin1String("detachEmail"))
        co_await s.detachEmail(token);
    else if (operation == QLatin1String("attachPassphrase"))
        co_await s.attachPassphrase(token);
    else if (operation == QLatin1String("detachPassphrase"))
        co_await s.detachPassphrase(token);
    else if (operation == QLatin1String("refresh"))
        co_await s.refresh(QStringLiteral("rt"));
    else if (operation == QLatin1String("logout"))
        co_await s.logout(QStringLiteral("rt"));
    else if (operation == QLatin1String("getMe"))
        co_await s.getMe(token);
    else
        throw std::logic_error("unknown operation");
}

// The tokens differ from the "rt" that the tests send, so a result holding "r2" can only have been
// read from the answer and not echoed from the request.
const QByteArray SessionBody = R"({"access_token":"a2","refresh_token":"r2","expires_in":600})";

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills a
// table, and the slot it is named after then runs once per row. Servers and clients are local to a
// test run, so recorded requests never carry over between rows. The server works in the test's own
// thread, so it can answer only while that thread processes events, as it does when a task is
// awaited.
class TestAccountHttp : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, because the user agent is process-wide state that they rely on.
    // The version carries a "+abc" suffix on purpose: the header is expected to read
    // "halvex-windows/0.1.14", with the suffix dropped.
    void initTestCase() { UserAgent::init(QStringLiteral("0.1.14+abc"), QStringLiteral("windows")); }

    // ---- UserAgentClient ----

    void userAgent_data()
    {
        // An empty name means that the caller gives no user agent of its own.
        QTest::addColumn<QByteArray>("callerHeader");
        QTest::addColumn<QByteArray>("sent");
        QTest::addRow("none given") << QByteArray() << QByteArray("halvex-windows/0.1.14");
        QTest::addRow("caller's kept") << QByteArray("User-Agent") << QByteArray("custom/1");
        // Header names are case-insensitive in HTTP. A client that looked for the exact spelling
        // "User-Agent" would miss this one and send a second header.
        QTest::addRow("caller's kept, other case") << QByteArray("user-agent") << QByteArray("custom/1");
    }

    // The user agent is stamped once and never replaces the caller's.
    void userAgent()
    {
        QFETCH(QByteArray, callerHeader);
        QFETCH(QByteArray, sent);
        ScriptedHttpServer server;
        UserAgentClient client;
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/x"));
        if (!callerHeader.isEmpty())
            request.headers.append({callerHeader, QByteArrayLiteral("custom/1")});
        const HttpResponse response = AwaitTask::run(client.send(request));
        QCOMPARE(response.status, 200);
        // Collects the values of all matching headers, so the comparison with a one-element list
        // also fails when the caller's value and the stamped one are both sent.
        const auto values = server.requests().first().headerValues("User-Agent");
        QCOMPARE(values, QList<QByteArray>{sent});
    }

    // No headers within the limit: the exact message, with the URL.
    void headerTimeout()
    {
        ScriptedHttpServer server;
        // Doing nothing leaves the connection open without a single byte of answer, so it is the
        // client's own limit that has to end the exchange.
        server.setResponder([](QTcpSocket *, const ScriptedHttpServer::Request &) {});
        UserAgentClient client(200ms);
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/me"));
        QElapsedTimer clock;
        clock.start();
        try {
            AwaitTask::run(client.send(request));
            QFAIL("the request should time out");
        } catch (const HttpClientException &error) {
            QCOMPARE(error.kind(), HttpClientException::Kind::Timeout);
            // The limit is printed in seconds with a decimal: 200 ms becomes "0.2s". The text is
            // compared whole, so a change of wording in the client has to be made here too.
            QCOMPARE(error.message(), QStringLiteral("request timed out after 0.2s — check network / DNS"));
            QCOMPARE(error.url(), request.url);
        }
        // A loose bound: it leaves a slow machine plenty of room over the 200 ms limit but still
        // catches a client that ignores it.
        QVERIFY(clock.elapsed() < 3000);
    }

    // The limit covers the headers only: a body slower than it still arrives.
    void slowBodyIsNotLimited()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            // The blank line completes the headers at once, which satisfies the 200 ms limit. The
            // announced 9 bytes are "first" (5) plus "-end" (4), so the reply cannot finish before
            // the second write.
            socket->write(ScriptedHttpServer::statusLine(200) + "Content-Length: 9\r\n\r\nfirst");
            QPointer<QTcpSocket> alive(socket);
            // 500 ms is well past the client's 200 ms limit. The socket is the timer's context
            // object, so the callback is dropped if the socket is destroyed first.
            QTimer::singleShot(500, socket, [alive] {
                if (alive)
                    alive->write("-end");
            });
        });
        UserAgentClient client(200ms);
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/slow"));
        const HttpResponse response = AwaitTask::run(client.send(request));
        // Both pieces in order: the body was neither cut off at the limit nor returned after the
        // first part.
        QCOMPARE(response.body, QByteArray("first-end"));
    }

    // A body that stops after the headers ends at the answer limit, with
    // the connection closed: without it the caller would wait for ever.
    void stalledBodyEndsAtAnswerLimit()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            // Announces 100 bytes, sends 5 and keeps the connection open. Neither a complete body
            // nor a close can end the read, which leaves the answer limit as the way out.
            socket->write(ScriptedHttpServer::statusLine(200) + "Content-Length: 100\r\n\r\nfirst");
        });
        // The headers arrive immediately, so the 10 s header limit is already met when the body
        // stalls. The expected Timeout therefore has to come from the 300 ms answer limit.
        UserAgentClient client(10s);
        client.setAnswerLimit(300ms);
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/me"));
        try {
            AwaitTask::run(client.send(request), 5000);
            QFAIL("the stalled answer should be abandoned");
        } catch (const HttpClientException &error) {
            QCOMPARE(error.kind(), HttpClientException::Kind::Timeout);
            QCOMPARE(error.url(), request.url);
        }
    }

    // A streamed body is readable as it arrives, long after the headers.
    void streamedBody()
    {
        ScriptedHttpServer server;
        // Kept outside the responder so that the test can write more data to the same connection
        // after the client has opened the stream.
        QPointer<QTcpSocket> streamSocket;
        server.setResponder([&streamSocket](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            streamSocket = socket;
            socket->write(ScriptedHttpServer::statusLine(200)
                          + "Content-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                          + "e\r\nevent: changed\n\r\n");
        });
        UserAgentClient client(200ms);
        // The answer limit is for bodies read whole, never for a stream.
        client.setAnswerLimit(200ms);
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/me/config/stream"));
        // Unlike send(), open() hands over the response once the headers are in. Waiting for the
        // end of the body would never finish here, since the server does not end the stream.
        ResponseStream stream = AwaitTask::run(client.open(request));
        QCOMPARE(stream.status(), 200);
        // The lookup is in lower case while the server sent "Content-Type", so this also checks
        // that names are matched without regard to case.
        QCOMPARE(stream.header("content-type"), std::optional<QByteArray>("text/event-stream"));
        QNetworkReply *reply = stream.reply();
        QVERIFY(reply && !reply->isFinished());
        // Waits for a whole line, not for the end of the reply. The line keeps its newline, which
        // trimmed() removes before the comparison.
        QCOMPARE(AwaitTask::run(qCoro(reply).readLine()).trimmed(), QByteArray("event: changed"));
        // Later data, well after the header limit, still comes through.
        QTest::qWait(400);
        streamSocket->write("d\r\nevent: again\n\r\n");
        QCOMPARE(AwaitTask::run(qCoro(reply).readLine()).trimmed(), QByteArray("event: again"));
        // No closing zero-length chunk was sent, so a finished reply at this point would mean that
        // the client itself had cut the stream, for instance through one of the two 200 ms limits.
        QVERIFY(!reply->isFinished());
    }

    // A connection that cannot be made is reported as Kind::Socket, distinct from Kind::Timeout,
    // and still carries the URL that was asked for.
    void connectionRefused()
    {
        quint16 closedPort = 0;
        {
            // Listening on port 0 lets the system choose a free port. The inner scope then
            // destroys the probe, which closes the port, so the client's connection attempt finds
            // no listener there.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            closedPort = probe.serverPort();
        }
        UserAgentClient client;
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/me").arg(closedPort));
        try {
            AwaitTask::run(client.send(request));
            QFAIL("the request should fail");
        } catch (const HttpClientException &error) {
            QCOMPARE(error.kind(), HttpClientException::Kind::Socket);
            QCOMPARE(error.url(), request.url);
        }
    }

    // A deadline abandons the exchange even while the header limit has time left.
    void deadlineAbandons()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *, const ScriptedHttpServer::Request &) {});
        UserAgentClient client(10s);
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/auth/logout"));
        // Set per request and far shorter than the client's 10 s header limit, so it must be the
        // deadline that ends the wait.
        request.deadline = 150ms;
        QElapsedTimer clock;
        clock.start();
        try {
            AwaitTask::run(client.send(request));
            QFAIL("the request should be abandoned");
        } catch (const HttpClientException &error) {
            QCOMPARE(error.kind(), HttpClientException::Kind::Timeout);
            // Both limits give Kind::Timeout, so the message is what tells them apart: "request
            // abandoned" for the deadline, "request timed out after" for the header limit.
            QVERIFY(error.message().startsWith(QStringLiteral("request abandoned")));
        }
        QVERIFY(clock.elapsed() < 3000);
    }

    // Error statuses are responses, with their bodies, not transport failures.
    void errorStatusesAreResponses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("401") << 401;
        QTest::addRow("404") << 404;
        QTest::addRow("500") << 500;
        QTest::addRow("503") << 503;
    }

    // QNetworkReply flags 4xx and 5xx answers as errors of the reply. The client has to separate
    // them from real transport failures and return them with status, body and headers intact,
    // because AccountService picks its exceptions from exactly those.
    void errorStatusesAreResponses()
    {
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.replyWith(status, QByteArrayLiteral("{\"error\":\"nope\"}"));
        UserAgentClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/x"));
        request.body = "{}";
        const HttpResponse response = AwaitTask::run(client.send(request));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, QByteArray("{\"error\":\"nope\"}"));
        // The test does not set this header; the scripted server adds it to the answers it writes.
        // The inner quotes are part of the value.
        QCOMPARE(response.header("etag"), std::optional<QByteArray>("\"scripted\""));
    }

    // A body read whole is held within the request's limit, whether its
    // length is announced or it simply keeps coming; the limit itself fits.
    // Both clients keep it.
    void bodyLimit_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fits");
        // Gives eight rows, the same four cases for both clients. 4096 is the limit itself and has
        // to pass, 4097 is the smallest size that must not, and the 1 MiB body is 256 times the
        // limit and comes with no length to warn the client.
        for (const bool plain : {false, true}) {
            const char *client = plain ? "plain" : "user agent";
            QTest::addRow("%s, announced, at the limit", client) << plain << true << 4096 << true;
            QTest::addRow("%s, announced, over", client) << plain << true << 4097 << false;
            QTest::addRow("%s, unannounced, at the limit", client) << plain << false << 4096 << true;
            QTest::addRow("%s, unannounced, far over", client) << plain << false << 1024 * 1024 << false;
        }
    }

    void bodyLimit()
    {
        QFETCH(bool, plain);
        QFETCH(bool, announced);
        QFETCH(int, size);
        QFETCH(bool, fits);
        ScriptedHttpServer server;
        const QByteArray body(size, 'b');
        // The body is captured by value because the responder runs later, from the event loop,
        // while the test is waiting for the answer.
        server.setResponder([announced, body](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            if (announced) {
                ScriptedHttpServer::writeResponse(socket, 200, body);
                return;
            }
            // No length: the body ends when the connection does.
            socket->write(ScriptedHttpServer::statusLine(200) + "Connection: close\r\n\r\n" + body);
            // Qt closes the connection only after the pending bytes have been written, so even the
            // 1 MiB body is not cut short by this call.
            socket->disconnectFromHost();
        });
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/big"));
        // Matches the sizes in bodyLimit_data, where 4096 has to fit and 4097 has to fail.
        // Changing it means changing those rows and the message checked below.
        request.bodyLimit = 4096;
        UserAgentClient userAgentClient;
        PlainHttpClient plainClient(5s);
        try {
            const HttpResponse response =
                AwaitTask::run(plain ? plainClient.send(request) : userAgentClient.send(request));
            // The outcome is checked from both sides: a returned response is an error unless the
            // row fits, and an exception is an error if it does. Neither path can pass by
            // accident.
            QVERIFY2(fits, "a body over the limit was read");
            QCOMPARE(response.body.size(), size);
        } catch (const HttpClientException &error) {
            QVERIFY2(!fits, qPrintable(error.message()));
            // The message names the limit and not the size of the body: 4096 bytes read as "4.00
            // KiB" for the 1 MiB row as well.
            QCOMPARE(error.message(), QStringLiteral("response larger than 4.00 KiB"));
        }
    }

    // A redirect is not followed: the 3xx is the answer, and the place it
    // points to is never asked.
    void redirectsAreAnswers_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("status");
        QTest::newRow("user agent 302") << false << 302;
        QTest::newRow("user agent 307") << false << 307;
        QTest::newRow("plain 301") << true << 301;
        QTest::newRow("plain 308") << true << 308;
    }

    // Runs against both clients, since each has to leave redirects alone by itself.
    void redirectsAreAnswers()
    {
        QFETCH(bool, plain);
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.setResponder([status](QTcpSocket *socket, const ScriptedHttpServer::Request &request) {
            // The redirect target really answers, with a 200. A client that followed the redirect
            // would succeed and be caught by the wrong status and by a second recorded request,
            // not by some unrelated error.
            if (request.target.endsWith("/elsewhere")) {
                ScriptedHttpServer::writeResponse(socket, 200, "{}");
                return;
            }
            socket->write(ScriptedHttpServer::statusLine(status) + "Location: /api/v1/elsewhere\r\n"
                          + "Content-Length: 0\r\n\r\n");
        });
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/me"));
        UserAgentClient userAgentClient;
        PlainHttpClient plainClient(5s);
        const HttpResponse response = AwaitTask::run(plain ? plainClient.send(request) : userAgentClient.send(request));
        QCOMPARE(response.status, status);
        QCOMPARE(server.requests().size(), 1);
        // A 3xx is not a success for the service either: ensureOk throws for it, so the empty
        // redirect body is never taken for an answer.
        QVERIFY_THROWS_EXCEPTION(ApiException, AccountService::ensureOk(response));
    }

    // ---- AccountService: requests ----

    void methodsAndPaths_data()
    {
        // The operation names are those of runOperation, and its arguments explain the values in
        // the bodies. Bodies are compared byte for byte, so the order of the JSON fields counts
        // and a new field has to be added at its exact place.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QByteArray>("body"); // empty: no body expected
        QTest::addRow("login")
            << "login" << QByteArray("POST") << QByteArray("/api/v1/auth/login") << false
            << QByteArray(
                   R"({"email":"a@b.c","password":"pw","device_label":"Windows","language":"en","device_id":"dev-1","platform":"windows","hw_id_kind":"machine_guid"})");
        // Unlike login, the calls that may create an account (register, passphrase signup and
        // Google) also send referral_code, here empty.
        QTest::addRow("register")
            << "register" << QByteArray("POST") << QByteArray("/api/v1/auth/register") << false
            << QByteArray(
                   R"({"email":"a@b.c","password":"pw","device_label":"Windows","language":"ru","referral_code":"","device_id":"dev-1","platform":"windows","hw_id_kind":"machine_guid"})");
        // runOperation passes "kk" as the language, yet the expected field is empty, while "en",
        // "ru", "fa" and "zh" go through unchanged in the other rows. The passphrase field is sent
        // empty too; the server's answer is what supplies the passphrase.
        QTest::addRow("passphrase signup")
            << "passphraseSignup" << QByteArray("POST") << QByteArray("/api/v1/auth/passphrase/signup") << false
            << QByteArray(
                   R"({"passphrase":"","device_label":"Windows","language":"","referral_code":"","device_id":"dev-1","platform":"windows","hw_id_kind":"machine_guid"})");
        QTest::addRow("passphrase login")
            << "passphraseLogin" << QByteArray("POST") << QByteArray("/api/v1/auth/passphrase/login") << false
            << QByteArray(
                   R"({"account_number":"K7M3-X9YA","passphrase":"p w","device_label":"Windows","language":"fa","device_id":"dev-1","platform":"windows","hw_id_kind":"machine_guid"})");
        QTest::addRow("google")
            << "oauthGoogle" << QByteArray("POST") << QByteArray("/api/v1/auth/oauth/google") << false
            << QByteArray(
                   R"({"id_token":"idt","device_label":"Windows","language":"zh","referral_code":"","device_id":"dev-1","platform":"windows","hw_id_kind":"machine_guid"})");
        QTest::addRow("qr start") << "qrStart" << QByteArray("POST") << QByteArray("/api/v1/auth/qr/start") << false
                                  << QByteArray(R"({"device_label":"Windows"})");
        QTest::addRow("qr poll") << "qrPoll" << QByteArray("GET") << QByteArray("/api/v1/auth/qr/poll?nonce=n1")
                                 << false << QByteArray();
        // The raw string needs the delimiter j because the body contains a closing parenthesis
        // followed by a quote, which would end a plain raw string early. The label here is the
        // operation's own argument, not the service's "Windows" that qrStart sends.
        QTest::addRow("qr approve") << "qrApprove" << QByteArray("POST") << QByteArray("/api/v1/auth/qr/approve")
                                    << true << QByteArray(R"j({"nonce":"n1","device_label":"Windows (via QR)"})j");
        QTest::addRow("web hand-off") << "createWebHandoff" << QByteArray("POST")
                                      << QByteArray("/api/v1/auth/web-handoff") << true
                                      << QByteArray(R"({"return_to":"/billing"})");
        QTest::addRow("attach email") << "attachEmail" << QByteArray("POST") << QByteArray("/api/v1/me/auth/email")
                                      << true << QByteArray(R"({"email":"a@b.c","password":"password1"})");
        QTest::addRow("detach email") << "detachEmail" << QByteArray("DELETE") << QByteArray("/api/v1/me/auth/email")
                                      << true << QByteArray();
        QTest::addRow("attach passphrase")
            << "attachPassphrase" << QByteArray("POST") << QByteArray("/api/v1/me/auth/passphrase") << true
            << QByteArray(R"({"passphrase":""})");
        QTest::addRow("detach passphrase") << "detachPassphrase" << QByteArray("DELETE")
                                           << QByteArray("/api/v1/me/auth/passphrase") << true << QByteArray();
        // Refresh and logout identify the session by the refresh token in the body, so they are
        // expected without an Authorization header.
        QTest::addRow("refresh") << "refresh" << QByteArray("POST") << QByteArray("/api/v1/auth/refresh") << false
                                 << QByteArray(R"({"refresh_token":"rt"})");
        QTest::addRow("logout") << "logout" << QByteArray("POST") << QByteArray("/api/v1/auth/logout") << false
                                << QByteArray(R"({"refresh_token":"rt"})");
        QTest::addRow("profile") << "getMe" << QByteArray("GET") << QByteArray("/api/v1/me") << true << QByteArray();
    }

    // Method, path, body (fields in order, identity after the common ones),
    // exactly one Content-Type, and the bearer token only where it belongs.
    void methodsAndPaths()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(bool, authenticated);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        // A 500 ends each operation after its first request without the need for a fitting answer
        // body per row.
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            ScriptedHttpServer::writeResponse(socket, 500, "{}");
        });
        try {
            AwaitTask::run(runOperation(serviceFor(server), operation));
        } catch (const std::exception &) {
            // Every answer is a 500 here; only the request matters.
        }
        // Guards two things: a failed operation is not retried after the 500, and the request was
        // sent at all. The catch above also swallows the error for an unknown operation name,
        // which would show up here as zero requests.
        QCOMPARE(server.requests().size(), 1);
        const ScriptedHttpServer::Request &request = server.requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        // Holds for the GET and DELETE rows too, although they have no body. Comparing the whole
        // list also catches a header that is sent twice.
        QCOMPARE(request.headerValues("Content-Type"), QList<QByteArray>{"application/json"});
        QCOMPARE(request.headerValues("User-Agent"), QList<QByteArray>{"halvex-windows/0.1.14"});
        // The negative case matters as much: a bearer token on a call that does not need one fails
        // the test.
        if (authenticated)
            QCOMPARE(request.headerValues("Authorization"), QList<QByteArray>{"Bearer tok"});
        else
            QVERIFY(request.headerValues("Authorization").isEmpty());
        QCOMPARE(request.body, body);
    }

    // A nonce is one encoded query component, whatever it contains.
    void pollNonceIsEncoded()
    {
        ScriptedHttpServer server;
        // 202 means "still pending", so the poll returns normally without needing a session in the
        // body.
        server.replyWith(202);
        const auto service = serviceFor(server);
        AwaitTask::run(service->qrPoll(QStringLiteral("a/b c&d=é")));
        // The slash, space, ampersand and equals sign become %2F, %20, %26 and %3D, and é becomes
        // its two UTF-8 bytes, %C3%A9. Left unencoded, the ampersand would end the nonce and start
        // a second parameter.
        QCOMPARE(server.requests().first().target, QByteArray("/api/v1/auth/qr/poll?nonce=a%2Fb%20c%26d%3D%C3%A9"));
    }

    // ---- AccountService: answers ----

    void statusCodes_data()
    {
        // The code column is compared with code() for an AuthException and with message() for an
        // ApiException. Where an operation has no special meaning for a status, the message falls
        // back to the status and body, as in "HTTP 500: oops".
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("auth"); // AuthException, else ApiException
        QTest::addColumn<QString>("code");
        QTest::addRow("login 401") << "login" << 401 << QByteArray("{}") << true << "invalid_credentials";
        QTest::addRow("login 403") << "login" << 403 << QByteArray("{}") << true << "device_limit_reached";
        QTest::addRow("login 500") << "login" << 500 << QByteArray("oops") << false << "HTTP 500: oops";
        QTest::addRow("register 409") << "register" << 409 << QByteArray("{}") << true << "email_taken";
        // For a 400 on register, the word "password" in any case and anywhere in the body means
        // weak_password, even if the body is not JSON, as the next row shows. Otherwise the code
        // is taken from the error field, so "invalid_input" passes through.
        QTest::addRow("register 400 Password")
            << "register" << 400 << QByteArray(R"({"message":"Password too short"})") << true << "weak_password";
        QTest::addRow("register 400 PASSWORD")
            << "register" << 400 << QByteArray("PASSWORD!") << true << "weak_password";
        QTest::addRow("register 400 other")
            << "register" << 400 << QByteArray(R"({"error":"invalid_input"})") << true << "invalid_input";
        QTest::addRow("register 403") << "register" << 403 << QByteArray("{}") << true << "device_limit_reached";
        QTest::addRow("passphrase signup 403")
            << "passphraseSignup" << 403 << QByteArray("{}") << true << "device_limit_reached";
        QTest::addRow("passphrase login 401")
            << "passphraseLogin" << 401 << QByteArray("{}") << true << "invalid_credentials";
        QTest::addRow("passphrase login 403")
            << "passphraseLogin" << 403 << QByteArray("{}") << true << "device_limit_reached";
        QTest::addRow("google 401") << "oauthGoogle" << 401 << QByteArray("{}") << true << "invalid_credentials";
        QTest::addRow("google 403") << "oauthGoogle" << 403 << QByteArray("{}") << true << "device_limit_reached";
        QTest::addRow("google 503") << "oauthGoogle" << 503 << QByteArray("{}") << true << "google_signin_unavailable";
        QTest::addRow("qr start 429") << "qrStart" << 429 << QByteArray("{}") << false << "qr_start_rate_limited";
        QTest::addRow("qr start 404") << "qrStart" << 404 << QByteArray("{}") << false << "qr_not_supported";
        QTest::addRow("qr poll 500") << "qrPoll" << 500 << QByteArray("down") << false << "HTTP 500: down";
        QTest::addRow("qr approve 409") << "qrApprove" << 409 << QByteArray("{}") << false << "qr_nonce_used";
        QTest::addRow("qr approve 410") << "qrApprove" << 410 << QByteArray("{}") << false << "qr_nonce_expired";
        QTest::addRow("qr approve 429") << "qrApprove" << 429 << QByteArray("{}") << false << "qr_approve_rate_limited";
        // With a bearer token, a 401 stays a plain ApiException, here and for the profile.
        // AuthException is kept for the sign-in, sign-up and refresh calls.
        QTest::addRow("hand-off 401") << "createWebHandoff" << 401 << QByteArray("no") << false << "HTTP 401: no";
        // The same code as for register 409, but as an ApiException: the exception type depends on
        // the operation and not just on the code.
        QTest::addRow("attach email 409") << "attachEmail" << 409 << QByteArray("{}") << false << "email_taken";
        QTest::addRow("detach email 409") << "detachEmail" << 409 << QByteArray("{}") << false << "last_auth_method";
        QTest::addRow("detach passphrase 409")
            << "detachPassphrase" << 409 << QByteArray("{}") << false << "last_auth_method";
        // The two refresh rows keep a rejected token apart from a failing server: the 401 is an
        // AuthException, the 500 an ApiException. A caller can end the session for the first and
        // keep it for the second.
        QTest::addRow("refresh 401") << "refresh" << 401 << QByteArray("{}") << true << "refresh_rejected";
        QTest::addRow("refresh 500") << "refresh" << 500 << QByteArray("x") << false << "HTTP 500: x";
        QTest::addRow("profile 401") << "getMe" << 401 << QByteArray("expired") << false << "HTTP 401: expired";
    }

    void statusCodes()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, auth);
        QFETCH(QString, code);
        ScriptedHttpServer server;
        server.replyWith(status, body);
        // Each handler checks the auth flag first, so the right code in the wrong exception type
        // still fails the row.
        try {
            AwaitTask::run(runOperation(serviceFor(server), operation));
            QFAIL("the operation should fail");
        } catch (const AuthException &error) {
            QVERIFY2(auth, error.what());
            QCOMPARE(error.code(), code);
            QCOMPARE(error.statusCode(), status);
        } catch (const ApiException &error) {
            QVERIFY2(!auth, error.what());
            QCOMPARE(error.message(), code);
            QCOMPARE(error.statusCode(), status);
        }
    }

    // For a poll these statuses are ordinary outcomes, returned as values. Even 401 and 410 must
    // not throw here, whereas the 500 in statusCodes does.
    void qrPollOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        QTest::addRow("200 approved") << 200 << int(QrLoginPoll::Status::Approved);
        QTest::addRow("202 pending") << 202 << int(QrLoginPoll::Status::Pending);
        QTest::addRow("204 pending") << 204 << int(QrLoginPoll::Status::Pending);
        QTest::addRow("401 rejected") << 401 << int(QrLoginPoll::Status::Rejected);
        QTest::addRow("410 expired") << 410 << int(QrLoginPoll::Status::Expired);
    }

    void qrPollOutcomes()
    {
        QFETCH(int, status);
        QFETCH(int, outcome);
        ScriptedHttpServer server;
        // Only the approved answer carries a session; the others have an empty body, which must
        // not be parsed as one.
        server.replyWith(status, status == 200 ? SessionBody : QByteArray());
        const QrLoginPoll poll = AwaitTask::run(serviceFor(server)->qrPoll(QStringLiteral("n")));
        QCOMPARE(int(poll.status), outcome);
        QCOMPARE(poll.session.has_value(), status == 200);
        if (poll.session) {
            QCOMPARE(poll.session->accessToken, QStringLiteral("a2"));
            // 600 seconds from the pinned clock, so 12:10:00. The expiry is counted from the
            // service's clock and not from the real time.
            QCOMPARE(poll.session->expiresAt, FixedNow.addSecs(600));
        }
    }

    // A body that is not JSON is a format error, the wrong JSON a type error.
    void malformedAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        // True expects a ResponseFormatException, false a ResponseTypeException. An empty body
        // counts as "not JSON"; a valid array, or an object without the tokens, parses but has the
        // wrong shape.
        QTest::addColumn<bool>("format");
        QTest::addRow("html") << QByteArray("<html>") << true;
        QTest::addRow("empty") << QByteArray() << true;
        QTest::addRow("array") << QByteArray("[1]") << false;
        QTest::addRow("no tokens") << QByteArray(R"({"expires_in":5})") << false;
    }

    void malformedAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, format);
        ScriptedHttpServer server;
        server.replyWith(200, body);
        const auto service = serviceFor(server);
        try {
            AwaitTask::run(service->refresh(QStringLiteral("rt")));
            QFAIL("the answer should be refused");
        } catch (const ResponseFormatException &) {
            QVERIFY(format);
        } catch (const ResponseTypeException &) {
            QVERIFY(!format);
        }
    }

    // One server and one service serve the whole sequence. Each replyWith replaces the previous
    // answer, so it has to come before the call it is meant for.
    void successfulAnswers()
    {
        ScriptedHttpServer server;
        const auto service = serviceFor(server);
        server.replyWith(
            200,
            R"({"access_token":"a","refresh_token":"r","account_number":"K7M3-X9YA","passphrase":"one two three four five"})");
        const PassphraseSignupResult signup = AwaitTask::run(service->passphraseSignup(Identity, QStringLiteral("en")));
        QCOMPARE(signup.accountNumber, QStringLiteral("K7M3-X9YA"));
        QCOMPARE(signup.passphrase, QStringLiteral("one two three four five"));
        // The answer above has no expires_in, so the service falls back to 900 seconds: 12:15:00
        // on the pinned clock.
        QCOMPARE(signup.session.expiresAt, FixedNow.addSecs(900));

        server.replyWith(200, R"({"nonce":"n9","expires_at":1700000000,"ttl_seconds":120})");
        QCOMPARE(AwaitTask::run(service->qrStart()).nonce, QStringLiteral("n9"));

        // A missing passphrase is not an error for attachPassphrase; it gives an empty string.
        // Tokens missing from a refresh answer, by contrast, are refused in malformedAnswers.
        server.replyWith(200, "{}");
        QCOMPARE(AwaitTask::run(service->attachPassphrase(QStringLiteral("tok"))), QString());
        // A 201 is accepted as success just like a 200.
        server.replyWith(201, R"({"passphrase":"new words"})");
        QCOMPARE(AwaitTask::run(service->attachPassphrase(QStringLiteral("tok"))), QStringLiteral("new words"));

        // A 204 has no body, so these two operations must succeed without trying to parse one.
        // There is no result to compare; an exception would fail the test.
        server.replyWith(204);
        AwaitTask::run(service->detachEmail(QStringLiteral("tok")));
        AwaitTask::run(
            service->qrApprove(QStringLiteral("tok"), QStringLiteral("Windows (via QR)"), QStringLiteral("n")));
    }

    // Signing out never fails, whatever the server does.
    void logoutSwallowsFailures()
    {
        ScriptedHttpServer server;
        server.replyWith(500, "down");
        const auto service = serviceFor(server);
        // The first kind of failure is an error status. Nothing is compared because returning
        // without an exception is the whole expectation.
        AwaitTask::run(service->logout(QStringLiteral("rt")));
        server.setResponder([](QTcpSocket *, const ScriptedHttpServer::Request &) {});
        QElapsedTimer clock;
        clock.start();
        // The second kind is a server that never answers. The 150 ms given here bounds the wait,
        // so signing out cannot hang on a silent server.
        AwaitTask::run(service->logout(QStringLiteral("rt"), 150ms));
        QVERIFY(clock.elapsed() < 3000);
        // Both calls reached the server, so the failures were swallowed after a real attempt and
        // the request was not simply skipped.
        QCOMPARE(server.requests().size(), 2);
    }

    // A running operation keeps its service alive.
    void operationOutlivesItsService()
    {
        ScriptedHttpServer server;
        server.setResponder([](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
            QPointer<QTcpSocket> alive(socket);
            // The delay makes sure that the answer arrives after the service pointer has been
            // reset below, while the operation is still waiting.
            QTimer::singleShot(100, socket, [alive] {
                if (alive)
                    ScriptedHttpServer::writeResponse(alive, 200, SessionBody);
            });
        });
        auto service = serviceFor(server);
        // A QCoro task starts running when it is called, so the refresh is already under way
        // before the next line.
        QCoro::Task<Session> pending = service->refresh(QStringLiteral("rt"));
        // Drops the test's only reference. From here the service lives on only if the running
        // operation holds one itself; otherwise it would resume in a destroyed object when the
        // answer comes.
        service.reset();
        QCOMPARE(AwaitTask::run(std::move(pending)).refreshToken, QStringLiteral("r2"));
    }
};

// Sets up a QCoreApplication without any GUI, which is enough for the event loop that the sockets,
// timers and awaited tasks depend on.
QTEST_GUILESS_MAIN(TestAccountHttp)
#include "tst_account_http.moc"
