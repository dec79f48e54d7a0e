// SPDX-License-Identifier: MIT
// The account server emulator over real loopback HTTP. The client side here
// is written from the wire protocol alone (a plain QNetworkAccessManager), so
// these tests pin down what the emulator serves, independently of the
// client library that talks to it.
#include "ApiClient.h"
#include "DevServerProcess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// Checks the emulator from outside, by sending it HTTP requests and comparing statuses, headers
// and JSON fields. One server process, started in initTestCase(), is shared by the tests: m_api
// talks to the routes a client uses, while m_control resets state, moves the server's clock and
// scripts faults. init() posts a reset before each test function and data row, so what one of them
// changes on the server does not reach the next. The tests about restarting and stopping launch
// processes of their own, since they have to end them.
const QString DemoEmail = QStringLiteral("demo@halvex.test");
const QString DemoPassword = QStringLiteral("demo-password-1");

// The pair that a sign-up, sign-in or refresh yields. The access token travels in the
// Authorization header, the refresh token in the JSON body of the refresh and logout calls.
struct Tokens {
    QString access;
    QString refresh;
};

// Adds the device fields that sign-up and sign-in bodies carry. device_id is the one that varies:
// two calls with the same id count as one device, calls with different ids as several. insert()
// replaces a key that is already there, so a caller cannot override these fields through `body`.
QJsonObject withIdentity(QJsonObject body, const QString &deviceId)
{
    body.insert(QStringLiteral("device_label"), QStringLiteral("Windows"));
    body.insert(QStringLiteral("language"), QStringLiteral("en"));
    body.insert(QStringLiteral("device_id"), deviceId);
    body.insert(QStringLiteral("platform"), QStringLiteral("windows"));
    body.insert(QStringLiteral("hw_id_kind"), QStringLiteral("cookie"));
    return body;
}

// A missing or non-string token becomes an empty string, so a refused sign-in yields a pair of
// empty strings and no error. Callers that depend on the tokens check the status or the strings
// themselves.
Tokens tokensOf(const ApiReply &reply)
{
    return {reply.json.value(QLatin1String("access_token")).toString(),
            reply.json.value(QLatin1String("refresh_token")).toString()};
}

// What a long-running client does over and over.
enum class Churn { StreamDroppedByServer, StreamClosedByClient, ConfigChanged, Refreshed, SignedInAndOut };

} // namespace

// Lets Churn values travel through QTest::addColumn and QFETCH, which store them in a
// QVariant-like form. The macro specialises a Qt template and therefore has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Churn)

class TestDevServerProtocol : public QObject {
    Q_OBJECT

private:
    // Declared before the two clients, so it is destroyed after them and their connections are
    // gone by the time the destructor would stop the server.
    DevServerProcess m_server;
    std::unique_ptr<ApiClient> m_api;     // under <origin>/api
    std::unique_ptr<ApiClient> m_control; // under <origin>/__control
    int m_nextAccount = 0;

    QString freshEmail() { return QStringLiteral("user%1@example.com").arg(++m_nextAccount); }

    // Returns the reply unchecked, so that a test can look at a refusal as well as at a success.
    // newAccount() is the variant that insists on 201.
    ApiReply registerAccount(const QString &email, const QString &password, const QString &deviceId)
    {
        return m_api->post(QStringLiteral("/v1/auth/register"),
                           withIdentity({{"email", email}, {"password", password}, {"referral_code", ""}}, deviceId));
    }

    // Unchecked like registerAccount(): the device limit test needs the 403 that this can return.
    ApiReply login(const QString &email, const QString &password, const QString &deviceId)
    {
        return m_api->post(QStringLiteral("/v1/auth/login"),
                           withIdentity({{"email", email}, {"password", password}}, deviceId));
    }

    // Signs in to the seeded demo account and opens a further session with each call. The default
    // device is one the account's device count of three covers; a test that needs two sessions
    // side by side passes another id for the second.
    Tokens demoSession(const QString &deviceId = QStringLiteral("demo-device-work"))
    {
        const ApiReply reply = login(DemoEmail, DemoPassword, deviceId);
        // On failure QCOMPARE executes a bare `return;`, which does not compile in a function that
        // returns a value. The lambda gives it a void function to leave. The failure is recorded,
        // but the helper carries on: after a 401 it would return two empty tokens, and the calling
        // test goes on until a check of its own fails.
        [&] { QCOMPARE(reply.status, 200); }();
        return tokensOf(reply);
    }

    // Registers an account under an unused address, for tests that need one without history, such
    // as an empty ticket list or a promo code that has not been redeemed. Sign-up answers 201,
    // where sign-in answers 200.
    Tokens newAccount(const QString &deviceId = QStringLiteral("device-a"))
    {
        const ApiReply reply = registerAccount(freshEmail(), QStringLiteral("long-enough-1"), deviceId);
        [&] { QCOMPARE(reply.status, 201); }();
        return tokensOf(reply);
    }

    // Changes server settings, for example the access token lifetime. The change lasts until
    // init() posts the next reset, so a test need not put the old value back.
    QJsonObject setting(const QJsonObject &changes)
    {
        const ApiReply reply = m_control->post(QStringLiteral("/settings"), changes);
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.json;
    }

    // Moves the server's clock and leaves the test's own clock alone, which lets expiry be tested
    // without waiting. With a lifetime of 60 seconds, advancing by 61 is enough to expire a token
    // just issued. QCOMPARE can stand here directly because the function returns nothing; a
    // failure ends this helper but not its caller.
    void advanceClock(int seconds)
    {
        QCOMPARE(m_control->post(QStringLiteral("/clock"), {{"advance_seconds", seconds}}).status, 200);
    }

    // The server's own account of what it keeps in memory, as one JSON object.
    // churnLeavesNothingBehind() reads the "streams" entry and otherwise compares the object as a
    // whole.
    QJsonObject holdings()
    {
        const ApiReply reply = m_control->get(QStringLiteral("/holdings"));
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.json;
    }

    // A stream the server has greeted, so it counts as open there.
    QNetworkReply *greetedStream(const QString &access)
    {
        QNetworkReply *stream = m_api->openStream(QStringLiteral("/v1/me/config/stream"), access);
        QByteArray received;
        // The greeting may arrive split over several reads, so the pieces are collected and the
        // whole buffer is searched.
        connect(stream, &QIODevice::readyRead, this, [&] { received += stream->readAll(); });
        // qWaitFor() runs the event loop while it polls, and that is what delivers readyRead to
        // the handler above.
        [&] { QVERIFY(QTest::qWaitFor([&] { return received.contains(": connected"); }, 5000)); }();
        // The handler holds a reference to the local `received`, but the stream outlives this
        // function. Left connected, the next heartbeat would append to a buffer that no longer
        // exists.
        disconnect(stream, &QIODevice::readyRead, this, nullptr);
        // The stream is handed over still open. The caller has to delete it; churnOnce() does so
        // by holding it in a unique_ptr.
        return stream;
    }

    // One round of churn. The rounds that issue tokens also let the access
    // tokens' lifetime (60 s here) pass, as it does many times in a long run.
    void churnOnce(Churn churn, Tokens &session)
    {
        switch (churn) {
        case Churn::StreamDroppedByServer: {
            std::unique_ptr<QNetworkReply> stream(greetedStream(session.access));
            // Exactly one stream may be open. If the server still counted the stream of an earlier
            // round, it would report 2 here.
            QCOMPARE(m_control->post(QStringLiteral("/streams/drop"), {}).json.value(QLatin1String("dropped")).toInt(),
                     1);
            // The end of the stream reaches the client through the event loop, so it is waited for
            // before the reply is deleted at the end of the scope.
            QVERIFY(QTest::qWaitFor([&] { return stream->isFinished(); }, 5000));
            return;
        }
        case Churn::StreamClosedByClient: {
            std::unique_ptr<QNetworkReply> stream(greetedStream(session.access));
            // The server is not told in a request that the client has gone and has to notice the
            // closed connection itself. No wait follows here; the calling test polls the stream
            // count instead.
            stream->abort();
            return;
        }
        case Churn::ConfigChanged:
            // Rotating the key makes the configuration really differ from the round before, and
            // the read that follows makes the server build and serve the new one.
            QCOMPARE(
                m_control->post(QStringLiteral("/accounts/config"), {{"account", "acc_demo"}, {"rotate_psk", true}})
                    .status,
                200);
            QCOMPARE(m_api->get(QStringLiteral("/v1/me/config"), session.access).status, 200);
            return;
        case Churn::Refreshed: {
            const ApiReply renewed =
                m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", session.refresh}});
            QCOMPARE(renewed.status, 200);
            // The old refresh token is spent by now. Without taking over the new pair, the next
            // round would get a 401.
            session = tokensOf(renewed);
            // One second past the 60 second lifetime, so the access token just issued has expired
            // before the next round. The refresh token is what carries the session on.
            advanceClock(61);
            return;
        }
        case Churn::SignedInAndOut:
            // Signing out comes before signing in, so each round ends with one live session, as it
            // began. The other way round, two sessions would exist for a moment in every round.
            QCOMPARE(m_api->post(QStringLiteral("/v1/auth/logout"), {{"refresh_token", session.refresh}}).status, 204);
            session = demoSession();
            advanceClock(61);
            return;
        }
    }

private slots:
    void initTestCase()
    {
        // Checked apart from the start, so that a missing binary is reported as such and not as a
        // process that failed to start.
        QVERIFY2(QFile::exists(QStringLiteral(HALVEX_DEVSERVER_PATH)), "the emulator is not built");
        // The control routes exist only when the server gets --test-control, and nearly every test
        // depends on them through init(). The cost of PBKDF2 grows with its iteration count, so a
        // count of 2000 keeps the many sign-ins of this suite quick.
        QVERIFY2(m_server.start({QStringLiteral("--test-control"), QStringLiteral("--quiet"),
                                 QStringLiteral("--pbkdf2-iterations"), QStringLiteral("2000")}),
                 qPrintable(m_server.errorText()));
        m_api = std::make_unique<ApiClient>(m_server.apiBase());
        m_control = std::make_unique<ApiClient>(m_server.origin() + QStringLiteral("/__control"));
    }

    // Every test starts from the seeded state with default lifetimes.
    void init() { QCOMPARE(m_control->post(QStringLiteral("/reset"), {}).status, 204); }

    // stop() returns true only for a normal exit with code 0, so a server that crashed during the
    // run or had to be killed fails here even if the single tests passed.
    void cleanupTestCase() { QVERIFY(m_server.stop()); }

    // Guards against a sign-up that hands out tokens the server then refuses,
    // or a profile that does not reflect the new account.
    void signUpThenSignIn()
    {
        const QString email = freshEmail();
        const ApiReply created = registerAccount(QStringLiteral("  ") + email.toUpper() + QStringLiteral(" "),
                                                 QStringLiteral("correct horse"), QStringLiteral("device-a"));
        QCOMPARE(created.status, 201);
        QVERIFY(!tokensOf(created).access.isEmpty());
        QVERIFY(!tokensOf(created).refresh.isEmpty());
        // The default access token lifetime in seconds. accessTokenExpires() lowers it for its own
        // run.
        QCOMPARE(created.json.value(QLatin1String("expires_in")).toInt(), 900);

        const ApiReply me = m_api->get(QStringLiteral("/v1/me"), tokensOf(created).access);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json.value(QLatin1String("email")).toString(), email);
        QCOMPARE(me.json.value(QLatin1String("has_password")).toBool(), true);
        QCOMPARE(me.json.value(QLatin1String("has_passphrase")).toBool(), false);
        QCOMPARE(me.json.value(QLatin1String("is_trial")).toBool(), true);
        // A new account starts with seven trial days, in contrast to the four that the demo
        // account has left.
        QCOMPARE(me.json.value(QLatin1String("trial_days_left")).toInt(), 7);
        QCOMPARE(me.json.value(QLatin1String("device_count")).toInt(), 1);
        QVERIFY(QDateTime::fromString(me.json.value(QLatin1String("trial_ends_at")).toString(), Qt::ISODate).isValid());

        // Signs in with the normalised address, which proves that the account is found under the
        // form the profile shows. The same device id is used, so this is a second session on the
        // same device.
        const ApiReply signedIn = login(email, QStringLiteral("correct horse"), QStringLiteral("device-a"));
        QCOMPARE(signedIn.status, 200);
        QVERIFY(tokensOf(signedIn).access != tokensOf(created).access);
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), tokensOf(signedIn).access).status, 200);
    }

    // The first row has a password of 7 characters and the rows about the address use 8, so in
    // those the e-mail is the one thing wrong. mentionsPassword says whether the word may occur
    // anywhere in the answer, error code included: "weak_password" contains it by itself.
    void registerRejections_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("mentionsPassword");
        QTest::addRow("short password") << QByteArray(R"({"email":"new@example.com","password":"1234567"})") << 400
                                        << "weak_password" << true;
        QTest::addRow("no at sign") << QByteArray(R"({"email":"new.example.com","password":"12345678"})") << 400
                                    << "invalid_input" << false;
        QTest::addRow("no domain dot") << QByteArray(R"({"email":"new@example","password":"12345678"})") << 400
                                       << "invalid_input" << false;
        // The address differs from the seeded one in its capitals alone, so a 409 shows that the
        // check for a taken address ignores case.
        QTest::addRow("e-mail taken, other case")
            << QByteArray(R"({"email":"DEMO@halvex.test","password":"12345678"})") << 409 << "email_taken" << false;
        QTest::addRow("not json") << QByteArray("email=x") << 400 << "invalid_json" << false;
        // This is valid JSON but not an object, and it gets the same code as text that does not
        // parse.
        QTest::addRow("array body") << QByteArray("[]") << 400 << "invalid_json" << false;
        QTest::addRow("e-mail not a string")
            << QByteArray(R"({"email":5,"password":"12345678"})") << 400 << "invalid_input" << false;
    }

    // Guards the client's mapping: a 400 becomes "weak_password" only when the
    // body names the password, so other 400s must not mention it.
    void registerRejections()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, mentionsPassword);
        // Sent raw, because some rows are not JSON objects and could not be expressed as a
        // QJsonObject. The bodies carry no device fields, and the answers expected here have to
        // come without them.
        const ApiReply reply = m_api->postRaw(QStringLiteral("/v1/auth/register"), body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.error(), error);
        // Searches the whole body and not just the error code, so a helpful message text that
        // names the password would fail the rows that must not mention it.
        QCOMPARE(reply.body.toLower().contains("password"), mentionsPassword);
        QVERIFY(reply.contentType.startsWith("application/json"));
    }

    // A wrong password and an unknown address must give the same status and code, so the answer
    // does not tell which addresses have an account. Missing or mistyped fields are a 400, and a
    // body that does not parse has a code of its own.
    void loginRejections_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addRow("wrong password") << QByteArray(R"({"email":"demo@halvex.test","password":"demo-password-2"})")
                                        << 401 << "invalid_credentials";
        QTest::addRow("unknown e-mail") << QByteArray(R"({"email":"nobody@halvex.test","password":"demo-password-1"})")
                                        << 401 << "invalid_credentials";
        QTest::addRow("password missing") << QByteArray(R"({"email":"demo@halvex.test"})") << 400 << "invalid_input";
        QTest::addRow("password a number")
            << QByteArray(R"({"email":"demo@halvex.test","password":12345678})") << 400 << "invalid_input";
        // The text breaks off in the middle of a key, as a cut-off upload would.
        QTest::addRow("truncated json") << QByteArray("{\"email\":\"demo@halvex.test\",\"pass") << 400
                                        << "invalid_json";
    }

    void loginRejections()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        const ApiReply reply = m_api->postRaw(QStringLiteral("/v1/auth/login"), body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.error(), error);
        // Checks the absence of the key itself, so a refusal that carried an empty token would
        // fail as well.
        QVERIFY(!reply.json.contains(QLatin1String("access_token")));
    }

    // Guards refresh-token rotation: a refresh token buys exactly one new pair.
    void refreshRotatesTokens()
    {
        const Tokens first = demoSession();
        // The first use of the token. Both halves of the pair have to change, not just the access
        // token.
        const ApiReply rotated = m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", first.refresh}});
        QCOMPARE(rotated.status, 200);
        const Tokens second = tokensOf(rotated);
        QVERIFY(!second.refresh.isEmpty() && second.refresh != first.refresh);
        QVERIFY(!second.access.isEmpty() && second.access != first.access);
        QVERIFY(rotated.json.value(QLatin1String("expires_in")).isDouble());

        // The same refresh token a second time. It is spent, so the answer is 401 with a code that
        // tells it apart from the "unauthorized" of a bad access token.
        const ApiReply reused = m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", first.refresh}});
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.error(), QStringLiteral("refresh_rejected"));

        // The replayed old token must not harm the session: the access token from the rotation
        // still works, and so does its refresh token on the next line.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), second.access).status, 200);
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", second.refresh}}).status, 200);
        // A token the server does not know is a 401, a body without the field a 400. A client can
        // thus tell a lost session from a malformed request of its own.
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", "made-up"}}).status, 401);
        QCOMPARE(m_api->postRaw(QStringLiteral("/v1/auth/refresh"), "{}").status, 400);
    }

    // Guards the state lock: parallel refreshes of one token rotate it once,
    // and parallel reads all succeed.
    void parallelRequests()
    {
        const Tokens session = demoSession();
        const QByteArray body = QJsonDocument(QJsonObject{{"refresh_token", session.refresh}}).toJson();
        QList<QNetworkReply *> refreshes;
        QList<QNetworkReply *> reads;
        // The requests go out without waiting in between, 16 in all, so that they overlap on the
        // server. ApiClient::post() would not do, since it blocks until its reply is there and
        // would send them one by one.
        for (int i = 0; i < 8; ++i) {
            refreshes << m_api->network().post(m_api->request(QStringLiteral("/v1/auth/refresh"), {}), body);
            reads << m_api->network().get(m_api->request(QStringLiteral("/v1/me/config"), session.access));
        }
        int rotated = 0;
        int refused = 0;
        // While one reply is awaited the event loop serves the others too, so later ones have
        // often finished by their turn. await() allows for that.
        for (QNetworkReply *reply : refreshes) {
            const int status = ApiClient::await(reply).status;
            rotated += status == 200 ? 1 : 0;
            refused += status == 401 ? 1 : 0;
        }
        // The two counts must add up to 8. A reply that was lost (status 0) or failed with a 500
        // falls into neither and would leave the second count below 7; a race in the rotation
        // would raise the first above 1.
        QCOMPARE(rotated, 1);
        QCOMPARE(refused, 7);
        for (QNetworkReply *reply : reads)
            QCOMPARE(ApiClient::await(reply).status, 200);
    }

    // Guards sign-out: the session's refresh and access tokens both die.
    void logoutRevokesSession()
    {
        const Tokens session = demoSession();
        // A second session of the same account on another device, which has to outlive the
        // sign-out of the first.
        const Tokens other = demoSession(QStringLiteral("demo-device-home"));
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/logout"), {{"refresh_token", session.refresh}}).status, 204);
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", session.refresh}}).status, 401);
        // The access token is refused at once, although its lifetime of 900 seconds has hardly
        // begun. Waiting for it to expire would not pass.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), session.access).status, 401);
        // Another session of the same account is untouched.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), other.access).status, 200);
        // Logging out with an unknown token looks the same.
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/logout"), {{"refresh_token", "unknown"}}).status, 204);
    }

    // Guards access-token expiry: an expired token is refused until refreshed.
    void accessTokenExpires()
    {
        // Set before the sign-in, so that the token issued below gets the short lifetime; its
        // expires_in confirms that.
        setting({{"access_ttl_seconds", 60}});
        const ApiReply signedIn = login(DemoEmail, DemoPassword, QStringLiteral("demo-device-work"));
        QCOMPARE(signedIn.json.value(QLatin1String("expires_in")).toInt(), 60);
        const Tokens tokens = tokensOf(signedIn);
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), tokens.access).status, 200);
        // One second more than the lifetime, which avoids depending on whether a token still
        // counts as valid at exactly 60 seconds.
        advanceClock(61);
        const ApiReply expired = m_api->get(QStringLiteral("/v1/me"), tokens.access);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.error(), QStringLiteral("unauthorized"));
        // The refresh token has to survive the expiry of the access token, otherwise the user
        // would have to sign in again after each lifetime.
        const ApiReply renewed = m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", tokens.refresh}});
        QCOMPARE(renewed.status, 200);
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), tokensOf(renewed).access).status, 200);
    }

    // Ten endpoints with two rows each make 20 rows. The list is kept by hand, so a new endpoint
    // that needs a token is covered only once it is added here.
    void authenticatedEndpointsNeedBearer_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        const QList<QPair<QByteArray, QString>> endpoints{
            {"GET", "/v1/me"},
            {"GET", "/v1/me/config"},
            {"GET", "/v1/me/config/stream"},
            {"GET", "/v1/me/policy"},
            {"POST", "/v1/support/client-errors"},
            {"POST", "/v1/auth/qr/approve"},
            {"GET", "/v1/support/tickets"},
            {"GET", "/v1/me/devices"},
            {"GET", "/v1/me/usage?period=7d"},
            {"POST", "/v1/me/promo/redeem"},
        };
        for (const auto &[method, path] : endpoints) {
            // Without a token ApiClient sends no Authorization header at all. The second row sends
            // a well-formed Bearer header with a value the server did not issue, which takes a
            // different path through the check.
            QTest::addRow("%s %s without token", method.constData(), qPrintable(path)) << method << path << QString();
            QTest::addRow("%s %s with a made-up token", method.constData(), qPrintable(path))
                << method << path << QStringLiteral("not-a-token");
        }
    }

    // Guards against an authenticated endpoint that forgets its token check.
    void authenticatedEndpointsNeedBearer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, token);
        // The body suits few of these routes, yet the answer has to be 401 and not 400, so the
        // token is judged before the fields. If the stream route let the request in, the reply
        // would stay open, get() would give up after 15 seconds and the status would be 0.
        const ApiReply reply = method == "GET" ? m_api->get(path, token) : m_api->post(path, {{"nonce", "x"}}, token);
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.error(), QStringLiteral("unauthorized"));
    }

    // Guards the profile fields the client's profile record reads.
    void meReportsTheDemoProfile()
    {
        const ApiReply me = m_api->get(QStringLiteral("/v1/me"), demoSession().access);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.json.value(QLatin1String("account_id")).toString(), QStringLiteral("acc_demo"));
        QCOMPARE(me.json.value(QLatin1String("account_number")).toString(), QStringLiteral("K7M3-X4YA"));
        QCOMPARE(me.json.value(QLatin1String("email")).toString(), DemoEmail);
        // The demo is on a trial with a few days left, so the client shows its banner.
        QCOMPARE(me.json.value(QLatin1String("plan")).toString(), QStringLiteral("free"));
        QCOMPARE(me.json.value(QLatin1String("has_password")).toBool(), true);
        QCOMPARE(me.json.value(QLatin1String("has_passphrase")).toBool(), true);
        QCOMPARE(me.json.value(QLatin1String("email_verified")).toBool(), true);
        QCOMPARE(me.json.value(QLatin1String("is_trial")).toBool(), true);
        // Four of the trial days remain in the seeded state, a value that tells the demo apart
        // from a new account with seven.
        QCOMPARE(me.json.value(QLatin1String("trial_days_left")).toInt(), 4);
        QVERIFY(QDateTime::fromString(me.json.value(QLatin1String("trial_ends_at")).toString(), Qt::ISODate).isValid());
        // Signing in as demo-device-work does not raise this above three.
        QCOMPARE(me.json.value(QLatin1String("device_count")).toInt(), 3);
        // Demands a string: a null or a missing key would fail.
        QVERIFY(me.json.value(QLatin1String("oauth_provider")).isString());
    }

    // Guards the device limit: counted by identifier, a known device always
    // gets back in.
    void deviceLimitCountsDevices()
    {
        // With a limit of 2, device-a and device-b fill the account, device-c is refused with 403,
        // and device-a gets in again although the account is full. Counting sessions instead of
        // devices would refuse that last one.
        setting({{"device_limit", 2}});
        const QString email = freshEmail();
        QCOMPARE(registerAccount(email, QStringLiteral("long-enough-1"), QStringLiteral("device-a")).status, 201);
        QCOMPARE(login(email, QStringLiteral("long-enough-1"), QStringLiteral("device-b")).status, 200);
        const ApiReply third = login(email, QStringLiteral("long-enough-1"), QStringLiteral("device-c"));
        QCOMPARE(third.status, 403);
        QCOMPARE(third.error(), QStringLiteral("device_limit_reached"));
        QCOMPARE(login(email, QStringLiteral("long-enough-1"), QStringLiteral("device-a")).status, 200);
        const ApiReply me =
            m_api->get(QStringLiteral("/v1/me"),
                       tokensOf(login(email, QStringLiteral("long-enough-1"), QStringLiteral("device-b"))).access);
        // Five successful or refused calls later the count is still 2: neither the refused
        // device-c nor the repeated sign-ins of known devices were added.
        QCOMPARE(me.json.value(QLatin1String("device_count")).toInt(), 2);
    }

    // Guards anonymous accounts: the number's alphabet and shape, the
    // generated passphrase, and that both sign in again.
    void passphraseSignupAndLogin()
    {
        // The account is created without an e-mail. The server answers with the account number and
        // the passphrase, and both are kept here for signing in again.
        const ApiReply created =
            m_api->post(QStringLiteral("/v1/auth/passphrase/signup"),
                        withIdentity({{"passphrase", ""}, {"referral_code", ""}}, QStringLiteral("device-p")));
        QCOMPARE(created.status, 201);
        const QString number = created.json.value(QLatin1String("account_number")).toString();
        const QString passphrase = created.json.value(QLatin1String("passphrase")).toString();
        // The alphabet is that of Base32, the letters A to Z and the digits 2 to 7, so 0, 1, 8 and
        // 9 do not occur. K7M3-X4YA, the demo account's number, has this shape.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z2-7]{4}-[A-Z2-7]{4}$")).match(number).hasMatch(),
                 qPrintable(number));
        // Splitting at single spaces must give five words. A doubled or trailing space would add
        // an empty part and fail.
        QCOMPARE(passphrase.split(QLatin1Char(' ')).size(), 5);
        QVERIFY(!tokensOf(created).access.isEmpty());

        const auto passLogin = [&](const QString &accountNumber, const QString &phrase) {
            return m_api->post(
                QStringLiteral("/v1/auth/passphrase/login"),
                withIdentity({{"account_number", accountNumber}, {"passphrase", phrase}}, QStringLiteral("device-p")));
        };
        // Enters the credentials the way a person might: K7M3-X4YA would become k7m3x4ya, and the
        // passphrase goes out in capitals. The server has to normalise case and the hyphen before
        // comparing.
        const ApiReply again = passLogin(number.toLower().remove(QLatin1Char('-')), passphrase.toUpper());
        QCOMPARE(again.status, 200);
        const ApiReply me = m_api->get(QStringLiteral("/v1/me"), tokensOf(again).access);
        QCOMPARE(me.json.value(QLatin1String("account_number")).toString(), number);
        QCOMPARE(me.json.value(QLatin1String("has_passphrase")).toBool(), true);
        // toString() gives an empty string for null and for a missing key too, so the test leaves
        // open how the profile expresses that there is no e-mail.
        QCOMPARE(me.json.value(QLatin1String("email")).toString(), QString());

        // The right words followed by one more are refused, so the comparison covers the whole
        // phrase and not just its beginning.
        QCOMPARE(passLogin(number, passphrase + QStringLiteral(" extra")).error(),
                 QStringLiteral("invalid_credentials"));
        QCOMPARE(passLogin(QStringLiteral("AAAA-AAAA"), passphrase).status, 401);
        // The seeded demo account can sign in this way as well as with its e-mail, which fits the
        // two method flags its profile reports.
        QCOMPARE(passLogin(QStringLiteral("K7M3-X4YA"), QStringLiteral("amber lantern meadow violet harbor")).status,
                 200);
    }

    // Guards the QR protocol end to end: pending, approval from a signed-in
    // session, tokens of the approving account, and single use.
    void qrSignInIsApprovedOnce()
    {
        // Taken before the request, so an expiry later than this moment holds no matter how long
        // the request takes.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const ApiReply started = m_api->post(QStringLiteral("/v1/auth/qr/start"), {{"device_label", "Windows"}});
        QCOMPARE(started.status, 200);
        const QString nonce = started.json.value(QLatin1String("nonce")).toString();
        QVERIFY(!nonce.isEmpty());
        // Here the time is a number, seconds since the epoch, unlike the ISO strings that the
        // profile uses for its dates.
        QVERIFY(started.json.value(QLatin1String("expires_at")).isDouble());
        QVERIFY(started.json.value(QLatin1String("expires_at")).toInteger() > before.toSecsSinceEpoch());

        QUrlQuery query;
        query.addQueryItem(QStringLiteral("nonce"), nonce);
        const QString pollPath = QStringLiteral("/v1/auth/qr/poll?") + query.toString(QUrl::FullyEncoded);
        // 202 means that the code is known but not yet approved. The client goes on polling the
        // same address.
        QCOMPARE(m_api->get(pollPath).status, 202);

        // A session that is already signed in plays the phone. Its access token authorises the
        // approval; the polling side sends no token at any point.
        const Tokens approver = demoSession();
        const QJsonObject approval{{"nonce", nonce}, {"device_label", "Windows (via QR)"}};
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/qr/approve"), approval, approver.access).status, 200);

        // The same address now hands out the tokens. Collecting them uses the nonce up, which the
        // later poll checks.
        const ApiReply approved = m_api->get(pollPath);
        QCOMPARE(approved.status, 200);
        const Tokens adopted = tokensOf(approved);
        QVERIFY(!adopted.access.isEmpty() && !adopted.refresh.isEmpty());
        const ApiReply me = m_api->get(QStringLiteral("/v1/me"), adopted.access);
        QCOMPARE(me.json.value(QLatin1String("account_id")).toString(), QStringLiteral("acc_demo"));
        // The collected pair is a full session: its refresh token works too, not just the access
        // token.
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", adopted.refresh}}).status, 200);

        // The tokens were collected above, so a further poll gets 410 and no second pair.
        QCOMPARE(m_api->get(pollPath).status, 410);
        // Approving again is a 409 even for the account that approved the first time.
        const ApiReply second = m_api->post(QStringLiteral("/v1/auth/qr/approve"), approval, approver.access);
        QCOMPARE(second.status, 409);
        QCOMPARE(second.error(), QStringLiteral("qr_nonce_used"));
    }

    // Polling and approving can answer differently for the same nonce. An expired nonce is 410 for
    // both and an unknown one 404 for both, but a rejected one is 401 for the device that polls
    // and 409, already used, for whoever tries to approve it.
    void qrNonceOutcomes_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("pollStatus");
        QTest::addColumn<int>("approveStatus");
        QTest::addColumn<QString>("approveError");
        QTest::addRow("expired") << "expire" << 410 << 410 << "qr_nonce_expired";
        QTest::addRow("unknown nonce") << "unknown" << 404 << 404 << "qr_nonce_unknown";
        QTest::addRow("rejected") << "reject" << 401 << 409 << "qr_nonce_used";
    }

    // Guards nonce life: an expired or unknown nonce never yields a session.
    void qrNonceOutcomes()
    {
        QFETCH(QString, scenario);
        QFETCH(int, pollStatus);
        QFETCH(int, approveStatus);
        QFETCH(QString, approveError);
        // Stays in place for the "unknown" scenario. The other two replace it with a nonce that
        // the server has issued.
        QString nonce = QStringLiteral("never-issued");
        if (scenario != QLatin1String("unknown"))
            nonce = m_api->post(QStringLiteral("/v1/auth/qr/start"), {}).json.value(QLatin1String("nonce")).toString();
        // 121 seconds on the server's clock are enough for the nonce to expire.
        if (scenario == QLatin1String("expire"))
            advanceClock(121);
        if (scenario == QLatin1String("reject"))
            QCOMPARE(m_control->post(QStringLiteral("/qr/reject"), {{"nonce", nonce}}).status, 204);

        QCOMPARE(m_api->get(QStringLiteral("/v1/auth/qr/poll?nonce=") + nonce).status, pollStatus);
        // demoSession() runs after the clock has moved, so the approver's own token is new and a
        // refusal can only be about the nonce.
        const ApiReply approval = m_api->post(QStringLiteral("/v1/auth/qr/approve"),
                                              {{"nonce", nonce}, {"device_label", "Windows (via QR)"}},
                                              demoSession().access);
        QCOMPARE(approval.status, approveStatus);
        QCOMPARE(approval.error(), approveError);
        // A poll without the parameter is a malformed request, 400, and not an unknown nonce, 404.
        QCOMPARE(m_api->get(QStringLiteral("/v1/auth/qr/poll")).status, 400);
    }

    // Guards the last-method rule and the method flags of the profile.
    void signInMethodsKeepOne()
    {
        // An account whose single sign-in method is a passphrase. The token from this sign-up is
        // used to the end of the test, so adding and removing methods must not end the session.
        const ApiReply created = m_api->post(QStringLiteral("/v1/auth/passphrase/signup"),
                                             withIdentity({{"passphrase", ""}}, QStringLiteral("device-m")));
        const QString token = tokensOf(created).access;
        // Removing the one method would lock the account out for good, hence the refusal.
        const ApiReply lastOne = m_api->del(QStringLiteral("/v1/me/auth/passphrase"), token);
        QCOMPARE(lastOne.status, 409);
        QCOMPARE(lastOne.error(), QStringLiteral("last_auth_method"));

        // The address belongs to the demo account. Attaching it must be refused in the same way as
        // signing up with it.
        const ApiReply taken = m_api->post(QStringLiteral("/v1/me/auth/email"),
                                           {{"email", DemoEmail}, {"password", "long-enough-1"}}, token);
        QCOMPARE(taken.status, 409);
        QCOMPARE(taken.error(), QStringLiteral("email_taken"));
        QCOMPARE(
            m_api->post(QStringLiteral("/v1/me/auth/email"), {{"email", "x@example.com"}, {"password", "short"}}, token)
                .error(),
            QStringLiteral("weak_password"));

        const QString email = freshEmail();
        // Accepts any success status: integer division turns 200, 201 and 204 alike into 2.
        QVERIFY(
            m_api->post(QStringLiteral("/v1/me/auth/email"), {{"email", email}, {"password", "long-enough-1"}}, token)
                    .status
                / 100
            == 2);
        // The same request that got a 409 before goes through now, because e-mail and password
        // remain as a way in.
        QCOMPARE(m_api->del(QStringLiteral("/v1/me/auth/passphrase"), token).status / 100, 2);
        ApiReply me = m_api->get(QStringLiteral("/v1/me"), token);
        QCOMPARE(me.json.value(QLatin1String("has_passphrase")).toBool(), false);
        QCOMPARE(me.json.value(QLatin1String("has_password")).toBool(), true);
        QCOMPARE(me.json.value(QLatin1String("email")).toString(), email);
        // The rule holds in the other direction as well: with the passphrase gone, the e-mail is
        // now the last method.
        QCOMPARE(m_api->del(QStringLiteral("/v1/me/auth/email"), token).status, 409);
        // A real sign-in, since the profile flags alone would not show that the attached password
        // works.
        QCOMPARE(login(email, QStringLiteral("long-enough-1"), QStringLiteral("device-m")).status, 200);

        // The reply carries the new passphrase, five words as at sign-up. The number of the
        // account is not asked for again.
        const ApiReply attached = m_api->post(QStringLiteral("/v1/me/auth/passphrase"), {{"passphrase", ""}}, token);
        QCOMPARE(attached.status, 200);
        QCOMPARE(attached.json.value(QLatin1String("passphrase")).toString().split(QLatin1Char(' ')).size(), 5);
        me = m_api->get(QStringLiteral("/v1/me"), token);
        QCOMPARE(me.json.value(QLatin1String("has_passphrase")).toBool(), true);
    }

    // Guards the web hand-off: a one-time link that lands on a local page and
    // refuses to redirect elsewhere.
    void webHandoffIsOneTime()
    {
        const QString token = demoSession().access;
        // The link is requested with a token, but opened further down without one: whatever
        // identifies the session has to be in the link itself.
        const ApiReply handoff =
            m_api->post(QStringLiteral("/v1/auth/web-handoff"), {{"return_to", "/app/subscription"}}, token);
        QCOMPARE(handoff.status, 200);
        QVERIFY(handoff.json.value(QLatin1String("ttl_seconds")).isDouble());
        const QString url = handoff.json.value(QLatin1String("handoff_url")).toString();
        // The link has to point at this very server, whose port changes with each run, so the
        // origin cannot be a fixed one.
        QVERIFY2(url.startsWith(m_server.origin() + QStringLiteral("/")), qPrintable(url));

        // The hand-off link is absolute, so this client is given no base to put in front of it. It
        // stands in for the browser and sends no token.
        ApiClient web(QString{});
        const ApiReply landed = web.get(url);
        // The 302 itself can be seen because ApiClient does not follow redirects.
        QCOMPARE(landed.status, 302);
        QCOMPARE(landed.location, (m_server.origin() + QStringLiteral("/app/subscription")).toUtf8());
        // The link was used up by the first visit. Opening it again, as from the browser's
        // history, gives 410.
        QCOMPARE(web.get(url).status, 410);

        // Three ways to miss a local page: "//host/path" begins with a slash but names another
        // host to a browser, the second is a full address, and "app" is a relative path without a
        // leading slash. Looking for a leading slash alone would let the first through.
        for (const char *target : {"//evil.example/x", "https://evil.example/", "app"}) {
            QCOMPARE(m_api->post(QStringLiteral("/v1/auth/web-handoff"), {{"return_to", target}}, token).status, 400);
        }
    }

    // Guards entity tags: unchanged configuration costs a 304, a change on the
    // server gives a new tag.
    void configEntityTag()
    {
        const QString token = demoSession().access;
        const ApiReply first = m_api->get(QStringLiteral("/v1/me/config"), token);
        QCOMPARE(first.status, 200);
        // The quotes belong to an entity tag in HTTP. The tag is kept with them and sent back
        // unchanged as If-None-Match.
        QVERIFY(first.etag.startsWith('"') && first.etag.endsWith('"'));
        const QJsonObject tunnel = first.json.value(QLatin1String("tunnel")).toObject();
        QVERIFY(!tunnel.value(QLatin1String("user_id")).toString().isEmpty());
        QVERIFY(!tunnel.value(QLatin1String("psk")).toString().isEmpty());
        QVERIFY(first.json.value(QLatin1String("nodes")).isArray());
        QVERIFY(first.json.contains(QLatin1String("issued_at")));
        QVERIFY(first.json.contains(QLatin1String("expires_at")));
        QVERIFY(first.json.value(QLatin1String("policy_overlay")).isArray());
        QVERIFY(first.json.value(QLatin1String("policy_disabled")).isBool());

        // The tag matches, so the server confirms it with a 304, no body and the same tag, and the
        // client keeps the copy it has.
        const ApiReply unchanged = m_api->get(QStringLiteral("/v1/me/config"), token, first.etag);
        QCOMPARE(unchanged.status, 304);
        QVERIFY(unchanged.body.isEmpty());
        QCOMPARE(unchanged.etag, first.etag);

        // The account is named by its e-mail here and by "acc_demo" in other tests; the control
        // route takes either.
        QCOMPARE(
            m_control->post(QStringLiteral("/accounts/config"), {{"account", DemoEmail}, {"rotate_psk", true}}).status,
            200);
        // Sends the old tag once more. It no longer matches, so the full configuration comes back
        // instead of a 304.
        const ApiReply changed = m_api->get(QStringLiteral("/v1/me/config"), token, first.etag);
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
        // Compares the key itself, so a server that changed the tag but served the old
        // configuration would fail.
        QVERIFY(changed.json.value(QLatin1String("tunnel")).toObject().value(QLatin1String("psk"))
                != tunnel.value(QLatin1String("psk")));
        QVERIFY(changed.json.value(QLatin1String("issued_at")) != first.json.value(QLatin1String("issued_at")));
    }

    // An empty country or server id in a row switches off the matching check in the test. The rows
    // narrow step by step: "nl" alone gives two nodes, and adding a city and a server id leaves
    // one. An unknown country is not an error but gives the same three nodes as no choice.
    void configFollowsLocation_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("nodeCount");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("serverId");
        QTest::addRow("auto") << "" << 3 << ""
                              << "";
        QTest::addRow("country only") << "?country=DE" << 3 << "DE"
                                      << "";
        // The country is sent in lower case while the nodes must report "NL", so the server has to
        // compare without regard to case.
        QTest::addRow("lower-case country") << "?country=nl" << 2 << "NL"
                                            << "";
        QTest::addRow("one server") << "?country=NL&city=Amsterdam&server_id=nl-ams-02" << 1 << "NL"
                                    << "nl-ams-02";
        QTest::addRow("unknown country falls back to auto") << "?country=ZZ" << 3 << ""
                                                            << "";
    }

    // Guards location handling and the node listeners: every node the
    // configuration names accepts a real TCP connection.
    void configFollowsLocation()
    {
        QFETCH(QString, query);
        QFETCH(int, nodeCount);
        QFETCH(QString, country);
        QFETCH(QString, serverId);
        const ApiReply reply = m_api->get(QStringLiteral("/v1/me/config") + query, demoSession().access);
        QCOMPARE(reply.status, 200);
        const QJsonArray nodes = reply.json.value(QLatin1String("nodes")).toArray();
        QCOMPARE(nodes.size(), nodeCount);
        // Collects the distinct countries for the check after the loop.
        QSet<QString> countries;
        for (const QJsonValue &value : nodes) {
            const QJsonObject node = value.toObject();
            countries.insert(node.value(QLatin1String("country")).toString());
            if (!country.isEmpty())
                QCOMPARE(node.value(QLatin1String("country")).toString(), country);
            if (!serverId.isEmpty())
                QCOMPARE(node.value(QLatin1String("id")).toString(), serverId);
            QVERIFY(!node.value(QLatin1String("hostname")).toString().isEmpty());
            const QString host = node.value(QLatin1String("host")).toString();
            // The host has to be a loopback address with a port, and the port is captured for the
            // connection below. The separate hostname field only has to be present and not empty.
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1:(\\d+)$")).match(host);
            QVERIFY2(match.hasMatch(), qPrintable(host));
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), match.captured(1).toUShort());
            // A completed connection proves that something listens on that port. No data is
            // exchanged.
            QVERIFY2(socket.waitForConnected(3000), qPrintable(host));
        }
        // With no country chosen, three nodes must lie in three different countries. Two nodes in
        // one country would leave the set with 2 entries against a nodeCount of 3.
        if (country.isEmpty())
            QCOMPARE(countries.size(), nodeCount); // auto spreads over countries
    }

    // Guards the exact JSON typing the location catalogue's reader demands:
    // one key of the wrong type makes the whole catalogue fail on the client.
    void locationsCatalogTyping()
    {
        // Asked for without a token: the catalogue is public.
        const ApiReply reply = m_api->get(QStringLiteral("/v1/locations"));
        QCOMPARE(reply.status, 200);
        const QJsonArray countries = reply.json.value(QLatin1String("countries")).toArray();
        QVERIFY(countries.size() >= 15);
        // Checks presence and type in one step, because a missing key reads as undefined and fails
        // isString(), isDouble() and isBool() alike. A failed QVERIFY2 leaves the lambda alone:
        // the test is marked as failed, and the loops below go on to the next object.
        const auto expectTypes = [](const QJsonObject &object, const QStringList &strings, const QStringList &numbers,
                                    const QStringList &booleans) {
            for (const QString &key : strings)
                QVERIFY2(object.value(key).isString(), qPrintable(key));
            for (const QString &key : numbers)
                QVERIFY2(object.value(key).isDouble(), qPrintable(key));
            for (const QString &key : booleans)
                QVERIFY2(object.value(key).isBool(), qPrintable(key));
        };
        QSet<QString> hosts;
        for (const QJsonValue &countryValue : countries) {
            const QJsonObject country = countryValue.toObject();
            expectTypes(country, {"code", "region", "traffic_log_status"},
                        {"node_count", "best_score", "traffic_log_max_retention_days"}, {});
            QVERIFY(country.value(QLatin1String("cities")).isArray());
            // Counts the servers over the cities of one country, to be compared with the
            // node_count that the country states for itself.
            int servers = 0;
            for (const QJsonValue &cityValue : country.value(QLatin1String("cities")).toArray()) {
                const QJsonObject city = cityValue.toObject();
                expectTypes(city, {"name", "traffic_log_status"},
                            {"node_count", "best_score", "traffic_log_max_retention_days"}, {});
                for (const QJsonValue &serverValue : city.value(QLatin1String("servers")).toArray()) {
                    const QJsonObject server = serverValue.toObject();
                    expectTypes(server, {"id", "host", "hostname", "jurisdiction"},
                                {"score", "traffic_log_retention_days"}, {"traffic_log_enabled"});
                    // A set, so servers that share an address collapse into one entry. If they all
                    // sat behind one listener, its size would end up as 1.
                    hosts.insert(server.value(QLatin1String("host")).toString());
                    ++servers;
                }
            }
            QCOMPARE(country.value(QLatin1String("node_count")).toInt(), servers);
        }
        QVERIFY(hosts.size() > 15); // every server its own listener
    }

    // Guards the event stream: an event line arrives on a configuration
    // change, the stream ends when dropped, and heartbeats are comments.
    void streamAnnouncesConfigChanges()
    {
        // A short heartbeat makes a ping arrive within the time limits below. It is set before the
        // stream is opened.
        setting({{"stream_heartbeat_ms", 100}});
        QNetworkReply *stream = m_api->openStream(QStringLiteral("/v1/me/config/stream"), demoSession().access);
        QByteArray received;
        connect(stream, &QIODevice::readyRead, this, [&] { received += stream->readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(": connected"), 5000);
        // The status line and headers are there as soon as the greeting is, although the reply has
        // not finished. await() would be wrong here, as it waits for the end.
        QCOMPARE(stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(stream->rawHeader("Content-Type").startsWith("text/event-stream"));
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(": ping"), 5000);
        // The greeting and at least one ping have arrived by now. In an event stream, lines that
        // begin with a colon are comments, which a client skips, so neither may look like an
        // event.
        QVERIFY(!received.contains("event:"));

        // No value is changed, yet the stream is told. "notified" counts the streams reached,
        // which is the one opened above.
        const ApiReply change = m_control->post(QStringLiteral("/accounts/config"), {{"account", "acc_demo"}});
        QCOMPARE(change.json.value(QLatin1String("notified")).toInt(), 1);
        // Checks the exact framing: the event name, a single line break, then a data line that
        // begins a JSON object.
        QTRY_VERIFY_WITH_TIMEOUT(received.contains("event: config_changed\ndata: {"), 5000);

        // A saved policy change is a configuration change too.
        const QJsonArray overlay{
            QJsonObject{{"type", "domain_suffix"}, {"value", "example.com"}, {"action", "tunnel"}}};
        // This goes through the client's own route and a second demo session, while the stream
        // belongs to the first. The event therefore has to reach the streams of the account, not
        // just those of the session that made the change.
        QCOMPARE(m_api
                     ->put(QStringLiteral("/v1/me/policy"),
                           {{"override_profile", ""}, {"disabled", false}, {"overlay", overlay}}, demoSession().access)
                     .status,
                 200);
        // Counts 2 because the event from the control request is still in the buffer. A third
        // would mean that one save was announced twice.
        QTRY_COMPARE_WITH_TIMEOUT(received.count("event: config_changed"), 2, 5000);

        QCOMPARE(m_control->post(QStringLiteral("/streams/drop"), {}).json.value(QLatin1String("dropped")).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(stream->isFinished(), 5000);
        // The server has to end the response properly. A connection that was simply cut would show
        // up as an error on the reply.
        QCOMPARE(stream->error(), QNetworkReply::NoError);
        stream->deleteLater();
    }

    // Guards the scripted refusal of the stream that reconnect tests rely on.
    void streamCanBeRefused()
    {
        // The fault names the full path including "/api", as the server sees it, and not the
        // shorter one m_api takes. A count of 1 limits it to the next matching request.
        QCOMPARE(
            m_control
                ->post(QStringLiteral("/faults"), {{"path", "/api/v1/me/config/stream"}, {"status", 403}, {"count", 1}})
                .status,
            201);
        const QString token = demoSession().access;
        // await() fits here because a refused stream is an ordinary response that ends. The fault
        // is used up by it.
        QCOMPARE(ApiClient::await(m_api->openStream(QStringLiteral("/v1/me/config/stream"), token)).status, 403);
        // The second attempt gets a live stream that does not finish, so the status is polled for.
        // await() would sit out its 15 seconds and then abort it.
        QNetworkReply *stream = m_api->openStream(QStringLiteral("/v1/me/config/stream"), token);
        QTRY_COMPARE_WITH_TIMEOUT(stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200, 5000);
        stream->abort();
        stream->deleteLater();
    }

    // Guards the policy round trip and its validation.
    void policyRoundTrip()
    {
        const QString token = demoSession().access;
        const QJsonArray overlay{
            QJsonObject{{"type", "domain_suffix"}, {"value", "news.example"}, {"action", "block"}}};
        const ApiReply saved = m_api->put(QStringLiteral("/v1/me/policy"),
                                          {{"override_profile", "strict"}, {"disabled", true}, {"overlay", overlay}},
                                          token);
        QCOMPARE(saved.status, 200);
        const ApiReply read = m_api->get(QStringLiteral("/v1/me/policy"), token);
        // The array is compared as a whole, so a lost, renamed or added field in the rule would
        // fail.
        QCOMPARE(read.json.value(QLatin1String("overlay")).toArray(), overlay);
        QCOMPARE(read.json.value(QLatin1String("override_profile")).toString(), QStringLiteral("strict"));
        QCOMPARE(read.json.value(QLatin1String("disabled")).toBool(), true);
        // The saved policy also appears in the configuration, under other names: overlay becomes
        // policy_overlay and disabled becomes policy_disabled.
        const ApiReply config = m_api->get(QStringLiteral("/v1/me/config"), token);
        QCOMPARE(config.json.value(QLatin1String("policy_overlay")).toArray(), overlay);
        QCOMPARE(config.json.value(QLatin1String("policy_disabled")).toBool(), true);

        // Differs from a valid rule in its action alone. "block" and "tunnel" are accepted
        // elsewhere in these tests, "drop" is not.
        const QJsonArray badAction{QJsonObject{{"type", "domain_suffix"}, {"value", "x.example"}, {"action", "drop"}}};
        QCOMPARE(m_api->put(QStringLiteral("/v1/me/policy"), {{"overlay", badAction}}, token).status, 400);
        QCOMPARE(m_api->put(QStringLiteral("/v1/me/policy"), {{"overlay", "x"}}, token).status, 400);
    }

    // Paths are written in full, since the test uses a client without the "/api" prefix.
    // invalid_json is the answer to a body that is not a JSON object, invalid_input to an object
    // whose field has the wrong type.
    void errorShapes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addRow("unknown api path")
            << QByteArray("GET") << "/api/v2/nothing" << QByteArray() << 404 << "not_found";
        QTest::addRow("unknown top path") << QByteArray("GET") << "/favicon.ico" << QByteArray() << 404 << "not_found";
        // A known path with a method it does not support counts as not found; the server does not
        // answer 405.
        QTest::addRow("wrong method") << QByteArray("DELETE") << "/api/v1/locations" << QByteArray() << 404
                                      << "not_found";
        QTest::addRow("malformed body") << QByteArray("POST") << "/api/v1/auth/passphrase/login" << QByteArray("{")
                                        << 400 << "invalid_json";
        // Nothing at all is not valid JSON either, so a route that needs a field refuses an empty
        // body in the same way as a broken one.
        QTest::addRow("empty body") << QByteArray("POST") << "/api/v1/auth/logout" << QByteArray() << 400
                                    << "invalid_json";
        QTest::addRow("array body") << QByteArray("POST") << "/api/v1/auth/refresh" << QByteArray("[]") << 400
                                    << "invalid_json";
        QTest::addRow("field of another type") << QByteArray("POST") << "/api/v1/auth/refresh"
                                               << QByteArray(R"({"refresh_token":5})") << 400 << "invalid_input";
        // The bearer is checked before the body is read.
        QTest::addRow("malformed body without a bearer")
            << QByteArray("POST") << "/api/v1/me/promo/redeem" << QByteArray("{") << 401 << "unauthorized";
        // A route whose fields are all optional takes an empty body.
        QTest::addRow("empty body, every field optional")
            << QByteArray("POST") << "/api/v1/auth/qr/start" << QByteArray() << 200 << "";
        // The control routes keep to the same error shape as the ones for clients.
        QTest::addRow("control absent path")
            << QByteArray("GET") << "/__control/nothing" << QByteArray() << 404 << "not_found";
    }

    // Guards the error contract: every failure is a JSON object with "error".
    void errorShapes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Built on the bare origin, so the rows can reach paths outside "/api" such as
        // "/favicon.ico" and "/__control".
        ApiClient raw(m_server.origin());
        QNetworkRequest request = raw.request(path, {});
        // Sends the method and the body exactly as the row gives them, including combinations the
        // helpers of ApiClient do not offer, such as a POST with an empty body or a broken one.
        const ApiReply reply = ApiClient::await(raw.network().sendCustomRequest(request, method, body));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.error(), error);
        QVERIFY(reply.contentType.startsWith("application/json"));
    }

    // Guards the fault scripting and the counters tests use to count requests.
    void forcedStatusDelayAndCounters()
    {
        // Signing in comes before the counters are reset, so the counts below start from the
        // requests of this test alone.
        const QString token = demoSession().access;
        QCOMPARE(m_control->post(QStringLiteral("/counters/reset"), {}).status, 204);
        // One forced 500 for GET on this path. The body is served as it stands, without a JSON
        // wrapping, so a test can also script an answer that breaks the error contract.
        QCOMPARE(
            m_control
                ->post(QStringLiteral("/faults"),
                       {{"path", "/api/v1/me"}, {"method", "GET"}, {"status", 500}, {"body", "boom"}, {"count", 1}})
                .status,
            201);
        const ApiReply forced = m_api->get(QStringLiteral("/v1/me"), token);
        QCOMPARE(forced.status, 500);
        QCOMPARE(forced.body, QByteArray("boom"));
        // The fault was good for one request, so the real answer is back.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), token).status, 200);

        // No status and no count: the request is answered normally but late, and the fault stays
        // until it is deleted below.
        QCOMPARE(m_control->post(QStringLiteral("/faults"), {{"path", "/api/v1/locations"}, {"delay_ms", 300}}).status,
                 201);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_api->get(QStringLiteral("/v1/locations")).status, 200);
        // The fault asks for 300 ms; 290 leaves some slack for the different timers of the two
        // processes.
        QVERIFY(timer.elapsed() >= 290);
        // One fault is left to remove, the delay. The forced status went away when its count was
        // used up.
        QCOMPARE(m_control->del(QStringLiteral("/faults")).json.value(QLatin1String("removed")).toInt(), 1);

        const QJsonObject counters = m_control->get(QStringLiteral("/counters")).json;
        // Both requests to this path count, the forced 500 as well as the 200. A test can thus
        // count attempts that were made to fail.
        QCOMPARE(counters.value(QLatin1String("paths")).toObject().value(QLatin1String("/api/v1/me")).toInt(), 2);
        // "paths" is keyed by path alone, "requests" by method and path together.
        QCOMPARE(
            counters.value(QLatin1String("requests")).toObject().value(QLatin1String("GET /api/v1/locations")).toInt(),
            1);
    }

    // Guards error reports: kept with their account and readable by tests.
    void clientErrorReportsAreKept()
    {
        const QString token = demoSession().access;
        const QJsonObject report{{"message", "handshake failed"},
                                 {"server_addr", "127.0.0.1:9"},
                                 {"sni", "edge.halvex.net"},
                                 {"client_version", "halvex-windows/0.1.14"},
                                 {"platform", "windows"}};
        QCOMPARE(m_api->post(QStringLiteral("/v1/support/client-errors"), report, token).status / 100, 2);
        // A report without a message is refused. The size check below shows that it was not stored
        // either.
        QCOMPARE(m_api->post(QStringLiteral("/v1/support/client-errors"), {{"platform", "windows"}}, token).status,
                 400);
        const QJsonArray reports =
            m_control->get(QStringLiteral("/client-errors")).json.value(QLatin1String("reports")).toArray();
        QCOMPARE(reports.size(), 1);
        const QJsonObject kept = reports.first().toObject();
        QCOMPARE(kept.value(QLatin1String("message")).toString(), QStringLiteral("handshake failed"));
        QCOMPARE(kept.value(QLatin1String("sni")).toString(), QStringLiteral("edge.halvex.net"));
        // The report does not name an account. The server has to add the id from the access token
        // it came with.
        QCOMPARE(kept.value(QLatin1String("account_id")).toString(), QStringLiteral("acc_demo"));
    }

    // Guards the ticket flow: creation with context and logs, operator reply,
    // unread count, reading marks read, answering.
    void supportTickets()
    {
        // A new account has no tickets, so the one created here must be the single entry in its
        // list.
        const QString token = newAccount().access;
        const ApiReply created =
            m_api->post(QStringLiteral("/v1/support/tickets"),
                        {{"subject", "[Connection] Cannot connect"},
                         {"category", "connection"},
                         {"body", "Cannot connect"},
                         {"context", QJsonObject{{"platform", "windows"}, {"tunnel_state", "error"}}},
                         {"logs", "line 1\nline 2"}},
                        token);
        QCOMPARE(created.status, 201);
        const QString id = created.json.value(QLatin1String("id")).toString();
        // Tickets have two names: the id goes into paths, while the number, above 1000, is a plain
        // integer.
        QVERIFY(created.json.value(QLatin1String("number")).toInt() > 1000);
        const QJsonArray tickets = m_api->get(QStringLiteral("/v1/support/tickets?status=all"), token)
                                       .json.value(QLatin1String("tickets"))
                                       .toArray();
        QCOMPARE(tickets.size(), 1);
        QCOMPARE(tickets.first().toObject().value(QLatin1String("status")).toString(), QStringLiteral("open"));
        // The account's own message does not count as unread.
        QCOMPARE(
            m_api->get(QStringLiteral("/v1/support/unread-count"), token).json.value(QLatin1String("count")).toInt(),
            0);

        // The operator has no route of its own for clients, so the reply is made through the
        // control API.
        QCOMPARE(
            m_control->post(QStringLiteral("/support/tickets/%1/reply").arg(id), {{"body", "Try Amsterdam"}}).status,
            201);
        QCOMPARE(
            m_api->get(QStringLiteral("/v1/support/unread-count"), token).json.value(QLatin1String("count")).toInt(),
            1);
        // Fetching the thread has two effects to check: it shows the operator's reply with the
        // status "pending", and it marks the reply as read, so the count asked for below drops
        // from 1 to 0.
        const ApiReply thread = m_api->get(QStringLiteral("/v1/support/tickets/") + id, token);
        QCOMPARE(thread.json.value(QLatin1String("ticket")).toObject().value(QLatin1String("status")).toString(),
                 QStringLiteral("pending"));
        const QJsonArray messages = thread.json.value(QLatin1String("messages")).toArray();
        QCOMPARE(messages.last().toObject().value(QLatin1String("author_type")).toString(), QStringLiteral("operator"));
        QCOMPARE(
            m_api->get(QStringLiteral("/v1/support/unread-count"), token).json.value(QLatin1String("count")).toInt(),
            0);
        QCOMPARE(
            m_api->post(QStringLiteral("/v1/support/tickets/%1/messages").arg(id), {{"body", "Works, thanks"}}, token)
                .status,
            201);
        // A body of blanks is treated as empty. Testing merely for a zero length would let it
        // through.
        QCOMPARE(m_api->post(QStringLiteral("/v1/support/tickets/%1/messages").arg(id), {{"body", " "}}, token).status,
                 400);

        // Someone else's ticket answers 404 and not 403, so the answer does not reveal that the
        // ticket exists.
        const QString stranger = demoSession().access;
        QCOMPARE(m_api->get(QStringLiteral("/v1/support/tickets/") + id, stranger).status, 404);
        const QJsonArray seen =
            m_control->get(QStringLiteral("/support/tickets")).json.value(QLatin1String("tickets")).toArray();
        // The control list is not limited to one account, so the ticket is looked up by its id
        // instead of by its position.
        const auto submitted = std::find_if(seen.begin(), seen.end(), [&](const QJsonValue &t) {
            return t.toObject().value(QLatin1String("id")).toString() == id;
        });
        // Has to come before the iterator is used, since the next line would otherwise read past
        // the end of the array.
        QVERIFY(submitted != seen.end());
        QCOMPARE(submitted->toObject().value(QLatin1String("logs")).toString(), QStringLiteral("line 1\nline 2"));
    }

    // Guards announcements per language and per-account dismissal.
    void announcementsPerLanguage()
    {
        const QString token = demoSession().access;
        const QJsonArray russian = m_api->get(QStringLiteral("/v1/me/announcements?lang=ru"), token)
                                       .json.value(QLatin1String("announcements"))
                                       .toArray();
        QCOMPARE(russian.size(), 3);
        QCOMPARE(russian.first().toObject().value(QLatin1String("locale")).toString(), QStringLiteral("ru"));
        // No announcements exist in German, so the English ones are served instead of an empty
        // list.
        const QJsonArray fallback = m_api->get(QStringLiteral("/v1/me/announcements?lang=de"), token)
                                        .json.value(QLatin1String("announcements"))
                                        .toArray();
        QCOMPARE(fallback.first().toObject().value(QLatin1String("locale")).toString(), QStringLiteral("en"));

        const QString first = russian.first().toObject().value(QLatin1String("id")).toString();
        // The id comes from the Russian list, but the list read afterwards names no language and
        // must be one shorter. A dismissal therefore applies to the announcement and not to one
        // translation of it.
        QCOMPARE(m_api->post(QStringLiteral("/v1/me/announcements/%1/dismiss").arg(first), {}, token).status, 204);
        // An id that does not exist is a 404, so a dismissal that had no effect is not reported as
        // done.
        QCOMPARE(m_api->post(QStringLiteral("/v1/me/announcements/none/dismiss"), {}, token).status, 404);
        const QJsonArray after = m_api->get(QStringLiteral("/v1/me/announcements"), token)
                                     .json.value(QLatin1String("announcements"))
                                     .toArray();
        QCOMPARE(after.size(), 2);
        // Another account still sees it.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me/announcements"), newAccount().access)
                     .json.value(QLatin1String("announcements"))
                     .toArray()
                     .size(),
                 3);
    }

    // Guards the public update endpoint and its scripting.
    void updatesCanBeScripted()
    {
        // Sent without a token, because a client has to be able to look for updates before anyone
        // has signed in.
        const ApiReply current = m_api->get(QStringLiteral("/v1/public/updates/windows"));
        QCOMPARE(current.status, 200);
        QVERIFY(!current.json.value(QLatin1String("version")).toString().isEmpty());
        // The scripted version and address replace what the endpoint serves, which the next
        // request confirms.
        QCOMPARE(
            m_control
                ->post(QStringLiteral("/updates/windows"), {{"version", "9.9.9"}, {"url", "https://example.com/dl"}})
                .status,
            200);
        const ApiReply scripted = m_api->get(QStringLiteral("/v1/public/updates/windows"));
        QCOMPARE(scripted.json.value(QLatin1String("version")).toString(), QStringLiteral("9.9.9"));
        QCOMPARE(scripted.json.value(QLatin1String("url")).toString(), QStringLiteral("https://example.com/dl"));
        // A platform the server has no entry for is not found, rather than answered with an empty
        // version.
        QCOMPARE(m_api->get(QStringLiteral("/v1/public/updates/amiga")).status, 404);
    }

    // Guards the session list and remote sign-out of another session.
    void sessionsCanBeEnded()
    {
        const Tokens mine = demoSession();
        // Signed in second from another device, so that there is a session to end which is not the
        // one making the request.
        const Tokens other = demoSession(QStringLiteral("demo-device-home"));
        const QJsonArray sessions =
            m_api->get(QStringLiteral("/v1/me/sessions"), mine.access).json.value(QLatin1String("sessions")).toArray();
        // Both sign-ins beside the demo's three sessions on other platforms.
        QCOMPARE(sessions.size(), 5);
        QString otherId;
        for (const QJsonValue &value : sessions) {
            const QJsonObject session = value.toObject();
            QVERIFY(session.value(QLatin1String("created_at")).isString());
            QVERIFY(session.value(QLatin1String("expires_at")).isString());
            const QString id = session.value(QLatin1String("id")).toString();
            // Five sessions are listed: three seeded ones, whose ids begin with "ses_demo_", the
            // current one and the other. Leaving out the first four finds the fifth without
            // relying on the order of the list.
            if (!session.value(QLatin1String("current")).toBool() && !id.startsWith(QLatin1String("ses_demo_")))
                otherId = id;
        }
        QVERIFY(!otherId.isEmpty());
        QCOMPARE(m_api->del(QStringLiteral("/v1/me/sessions/") + otherId, mine.access).status, 204);
        // The ended session cannot renew itself, so the device behind it is signed out no later
        // than its access token runs out.
        QCOMPARE(m_api->post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", other.refresh}}).status, 401);
        // The session is gone after the first delete, so a repeated one is a 404, unlike logout,
        // which answers 204 for an unknown token too.
        QCOMPARE(m_api->del(QStringLiteral("/v1/me/sessions/") + otherId, mine.access).status, 404);

        const QJsonArray devices =
            m_api->get(QStringLiteral("/v1/me/devices"), mine.access).json.value(QLatin1String("devices")).toArray();
        // Still three, although two sign-ins took place: both device ids belong to devices that
        // the account already had.
        QCOMPARE(devices.size(), 3);
        const QString deviceId = devices.first().toObject().value(QLatin1String("id")).toString();
        QCOMPARE(m_api->del(QStringLiteral("/v1/me/devices/") + deviceId, mine.access).status, 204);
        QCOMPARE(m_api->get(QStringLiteral("/v1/me/devices"), mine.access)
                     .json.value(QLatin1String("devices"))
                     .toArray()
                     .size(),
                 2);
    }

    // Guards the control of an account's plan that the client's billing
    // tests script: the shapes the client reads, several subscriptions in any
    // status, a lapsed access, and codes that succeed without days.
    void billingControl()
    {
        const Tokens session = demoSession();
        // Times are given in days relative to now, negative for the past and with fractions
        // allowed: -40 and 2.5 describe a subscription that began 40 days ago and ends in two and
        // a half. A trial_days of -1 puts the end of the trial in the past.
        const ApiReply changed = m_control->post(
            QStringLiteral("/accounts/billing"),
            QJsonObject{{"account", DemoEmail},
                        {"trial_days", -1},
                        {"subscriptions", QJsonArray{QJsonObject{{"plan_code", "basic"},
                                                                 {"status", "past_due"},
                                                                 {"start_in_days", -40},
                                                                 {"end_in_days", 2.5}},
                                                     QJsonObject{{"plan_code", "pro"},
                                                                 {"status", "active"},
                                                                 {"start_in_days", -3},
                                                                 {"end_in_days", 27},
                                                                 {"auto_renew", true},
                                                                 {"cycle_months", 12},
                                                                 {"cancelled_in_days", -1}}}},
                        {"payments", QJsonArray{QJsonObject{{"amount_cents", 1999}, {"created_in_days", -3}}}},
                        {"referral_code", "CODE 1"},
                        {"invited", QJsonArray{QJsonObject{{"email", "x@example.com"},
                                                           {"reward_status", "granted"},
                                                           {"reward_amount", 7}}}}});
        QCOMPARE(changed.status, 200);
        // The past_due "basic" comes first in the list, but the profile must name the active
        // "pro".
        QCOMPARE(changed.json.value("profile").toObject().value("plan").toString(), QStringLiteral("pro"));

        const QJsonArray subscriptions = m_api->get(QStringLiteral("/v1/me/billing/subscription"), session.access)
                                             .json.value(QLatin1String("subscriptions"))
                                             .toArray();
        QCOMPARE(subscriptions.size(), 2);
        // The second entry, as in the request above: the server keeps the order in which the
        // subscriptions were given.
        const QJsonObject pro = subscriptions.at(1).toObject();
        // contains() asks for the key alone, so a null value passes and a left-out key does not.
        for (const char *key : {"id", "provider", "plan_code", "status", "start_at", "end_at", "auto_renew",
                                "cycle_months", "cancelled_at"})
            QVERIFY2(pro.contains(QLatin1String(key)), key);
        QCOMPARE(pro.value("cycle_months").toInt(), 12);
        QVERIFY(QDateTime::fromString(pro.value("cancelled_at").toString(), Qt::ISODate).isValid());
        // "basic" was not cancelled. A missing key would read as undefined, for which isNull() is
        // false, so the key has to be there with a null value.
        QVERIFY(subscriptions.at(0).toObject().value("cancelled_at").isNull());
        const QJsonArray payments = m_api->get(QStringLiteral("/v1/me/billing/payments"), session.access)
                                        .json.value(QLatin1String("payments"))
                                        .toArray();
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().toObject().value("amount_cents").toInt(), 1999);
        const ApiReply referrals = m_api->get(QStringLiteral("/v1/me/referrals"), session.access);
        QCOMPARE(referrals.json.value("referral_code").toString(), QStringLiteral("CODE 1"));
        // Counts the invitations whose reward was granted, one here, and not the reward_amount of
        // 7.
        QCOMPARE(referrals.json.value("granted_rewards").toInt(), 1);

        // Takes the paid plan away again. The account falls back to "free" and must not turn into
        // a trial.
        QCOMPARE(
            m_control
                ->post(QStringLiteral("/accounts/billing"), QJsonObject{{"account", DemoEmail}, {"lapse_access", true}})
                .status,
            200);
        const ApiReply lapsed = m_api->get(QStringLiteral("/v1/me"), session.access);
        QCOMPARE(lapsed.json.value("plan").toString(), QStringLiteral("free"));
        QCOMPARE(lapsed.json.value("is_trial").toBool(), false);

        // The code is created in lower case and redeemed in capitals below, so codes are compared
        // without regard to case. With zero benefit days, redeeming must still succeed and report
        // 0.
        QCOMPARE(m_control->post(QStringLiteral("/promo-codes"), QJsonObject{{"code", "nothing0"}, {"benefit_days", 0}})
                     .status,
                 200);
        const ApiReply redeemed =
            m_api->post(QStringLiteral("/v1/me/promo/redeem"), {{"code", "NOTHING0"}}, session.access);
        QCOMPARE(redeemed.status, 200);
        QCOMPARE(redeemed.json.value("benefit_days").toInt(), 0);
        // The list is empty for two reasons together: the lapse took away the two subscriptions
        // from before, and a code without days does not create a new one.
        QVERIFY(m_api->get(QStringLiteral("/v1/me/billing/subscription"), session.access)
                    .json.value(QLatin1String("subscriptions"))
                    .toArray()
                    .isEmpty());
        // A string where a list belongs is refused with 400, so a typing mistake in a test script
        // shows up at once.
        QCOMPARE(m_control
                     ->post(QStringLiteral("/accounts/billing"),
                            QJsonObject{{"account", DemoEmail}, {"subscriptions", "active"}})
                     .status,
                 400);
        QCOMPARE(m_control->post(QStringLiteral("/accounts/billing"), QJsonObject{{"account", "nobody"}}).status, 404);
    }

    // One code per outcome that a client tells apart. The valid one is written in lower case. A
    // code meant for the checkout is a 400, an expired one a 410 and an unknown one a 404, each
    // with its own error code.
    void promoCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addRow("days") << "halvex30" << 200 << "";
        QTest::addRow("checkout only") << "CHECKOUT20" << 400 << "promo_invalid";
        QTest::addRow("expired") << "SPRING2023" << 410 << "promo_unavailable";
        QTest::addRow("unknown") << "NOPE" << 404 << "promo_not_found";
    }

    // Guards the promo statuses the client maps to its messages, and that a
    // code works once per account.
    void promoCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, error);
        // A new account for every row, because a code works once per account.
        const QString token = newAccount().access;
        const ApiReply reply = m_api->post(QStringLiteral("/v1/me/promo/redeem"), {{"code", code}}, token);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.error(), error);
        // The remaining checks concern a redeemed code and so apply to the first row alone.
        if (status != 200)
            return;
        QCOMPARE(reply.json.value(QLatin1String("benefit_days")).toInt(), 30);
        const QJsonArray subscriptions = m_api->get(QStringLiteral("/v1/me/billing/subscription"), token)
                                             .json.value(QLatin1String("subscriptions"))
                                             .toArray();
        // Redeeming gives the account a subscription of its own, active at once, and the profile
        // moves to "pro" with it.
        QCOMPARE(subscriptions.size(), 1);
        QCOMPARE(subscriptions.first().toObject().value(QLatin1String("status")).toString(), QStringLiteral("active"));
        QCOMPARE(m_api->get(QStringLiteral("/v1/me"), token).json.value(QLatin1String("plan")).toString(),
                 QStringLiteral("pro"));
        // The second attempt with the same account names the reason, and that code differs from
        // the ones for expired and unknown codes.
        QCOMPARE(m_api->post(QStringLiteral("/v1/me/promo/redeem"), {{"code", code}}, token).error(),
                 QStringLiteral("promo_already_used"));
    }

    // Guards the seeded usage figures: one point per bucket of the period and
    // totals that add up.
    void usageFollowsPeriod()
    {
        const QString token = demoSession().access;
        // The period fixes the number of points: a day is split into 24 hours, while 7 and 30 days
        // get one point per day.
        for (const auto &[period, points] : {std::pair{"1d", 24}, std::pair{"7d", 7}, std::pair{"30d", 30}}) {
            const ApiReply usage =
                m_api->get(QStringLiteral("/v1/me/usage?period=%1").arg(QLatin1String(period)), token);
            QCOMPARE(usage.status, 200);
            const QJsonArray series = usage.json.value(QLatin1String("series")).toArray();
            QCOMPARE(series.size(), points);
            // 64 bits wide, since a month of traffic in bytes easily exceeds what 32 bits hold.
            // toInteger() reads the JSON numbers without passing through int.
            qint64 sum = 0;
            for (const QJsonValue &point : series) {
                QVERIFY(QDateTime::fromString(point.toObject().value(QLatin1String("ts")).toString(), Qt::ISODate)
                            .isValid());
                sum += point.toObject().value(QLatin1String("bytes")).toInteger();
            }
            QCOMPARE(usage.json.value(QLatin1String("total_bytes")).toInteger(), sum);
        }
        // An unsupported period is refused; the server does not fall back to a default one.
        QCOMPARE(m_api->get(QStringLiteral("/v1/me/usage?period=2w"), token).status, 400);
        QVERIFY(!m_api->get(QStringLiteral("/v1/me/usage/by-node?period=7d"), token)
                     .json.value(QLatin1String("rows"))
                     .toArray()
                     .isEmpty());
    }

    // Guards the state file: private mode, no secret in the clear, and a
    // restart that keeps accounts and sessions. Also that the control API is
    // absent without its flag.
    void stateSurvivesRestart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("state.json"));
        // Both runs get the same arguments and so the same state file. --test-control is left out
        // on purpose of the 404 check below.
        const QStringList arguments{QStringLiteral("--data"), path, QStringLiteral("--quiet"),
                                    QStringLiteral("--pbkdf2-iterations"), QStringLiteral("2000")};
        Tokens tokens;
        {
            // The inner block ends the first server before its file is read and before the second
            // one opens the same file.
            DevServerProcess first;
            QVERIFY2(first.start(arguments), qPrintable(first.errorText()));
            ApiClient api(first.apiBase());
            const ApiReply created =
                api.post(QStringLiteral("/v1/auth/register"),
                         withIdentity({{"email", "keep@example.com"}, {"password", "secret-pass-9"}},
                                      QStringLiteral("device-k")));
            QCOMPARE(created.status, 201);
            tokens = tokensOf(created);
            // Uses the bare origin, because the control routes lie beside "/api" and not below it.
            QCOMPARE(ApiClient(first.origin()).get(QStringLiteral("/__control/settings")).status, 404);
            QVERIFY(first.stop());
        }
        QFile file(path);
        // Keeps the read and write bits of group and others; the result must be empty, so on Unix
        // a mode of 0600 passes and 0644 does not.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // Finding the address in plain text proves that the account is in this file. Without that,
        // the three checks below would pass on an empty file too.
        QVERIFY(saved.contains("keep@example.com"));
        QVERIFY(!saved.contains("secret-pass-9"));
        QVERIFY(!saved.contains(tokens.refresh.toUtf8()));
        QVERIFY(!saved.contains(tokens.access.toUtf8()));

        // The second server gets a new free port, so a new client has to be built from its
        // address.
        DevServerProcess second;
        QVERIFY2(second.start(arguments), qPrintable(second.errorText()));
        ApiClient api(second.apiBase());
        // The password is not in the file in the clear, so this sign-in succeeds only if what was
        // stored is enough to verify it.
        QCOMPARE(api.post(QStringLiteral("/v1/auth/login"),
                          withIdentity({{"email", "keep@example.com"}, {"password", "secret-pass-9"}},
                                       QStringLiteral("device-k")))
                     .status,
                 200);
        // The token was issued before the restart, and the file does not contain it as text. The
        // session it belongs to must still be recognised.
        QCOMPARE(api.post(QStringLiteral("/v1/auth/refresh"), {{"refresh_token", tokens.refresh}}).status, 200);
    }

    void churnLeavesNothingBehind_data()
    {
        QTest::addColumn<Churn>("churn");
        QTest::newRow("stream dropped by the server") << Churn::StreamDroppedByServer;
        QTest::newRow("stream closed by the client") << Churn::StreamClosedByClient;
        QTest::newRow("configuration changed") << Churn::ConfigChanged;
        QTest::newRow("token refreshed") << Churn::Refreshed;
        QTest::newRow("signed in and out") << Churn::SignedInAndOut;
    }

    // Guards the emulator's memory over a long run: whatever it keeps for
    // the run (sessions, access tokens, streams, nonces, rate windows,
    // recorded requests) is what it kept after the first few rounds of the
    // same churn, not one more entry per round.
    void churnLeavesNothingBehind()
    {
        QFETCH(Churn, churn);
        // The lifetime matches the 61 seconds by which churnOnce() moves the clock. The short
        // heartbeat makes the server write to open streams often.
        setting({{"access_ttl_seconds", 60}, {"stream_heartbeat_ms", 50}});
        Tokens session = demoSession();
        // Warm-up: what the server sets up once on first use is in place after these rounds and
        // does not count as growth later.
        for (int round = 0; round < 3; ++round)
            churnOnce(churn, session);
        // A stream closed in the last round may still be winding down on the server. Taking the
        // snapshot before the count reaches 0 would record a value that the final comparison can
        // no longer meet.
        QTRY_COMPARE_WITH_TIMEOUT(holdings().value(QLatin1String("streams")).toInt(), 0, 5000);
        const QJsonObject settled = holdings();
        for (int round = 0; round < 100; ++round) {
            churnOnce(churn, session);
            // A failed check inside churnOnce() leaves only that function. Without this test the
            // loop would run on, and failing rounds can take several seconds each while they wait
            // for a stream.
            if (QTest::currentTestFailed())
                return;
        }
        // One entry left behind per round would show up as 100 more than in the snapshot. The
        // comparison is repeated for up to 5 seconds, since closed streams disappear with a short
        // delay.
        QTRY_COMPARE_WITH_TIMEOUT(holdings(), settled, 5000);
    }

    // Guards against a stop that waits for an idle keep-alive connection to
    // time out (5 s) before the process ends: it closes the connection and
    // exits cleanly well within that.
    void stopsAtOnceWithAnIdleKeepAliveConnection()
    {
        // A server of its own, as the shared one has to keep running for the other tests.
        DevServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--quiet")}), qPrintable(server.errorText()));
        QTcpSocket connection;
        connection.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(connection.waitForConnected(5000));
        // Written by hand on a plain socket, so the test itself decides how long the connection
        // stays open. QNetworkAccessManager manages its connections on its own.
        connection.write("GET /api/v1/locations HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
        QByteArray answer;
        // Reads until the blank line that ends the headers; the rest of the body does not matter.
        // The loop also ends when 5 seconds pass without data, and the check below then fails with
        // what has arrived.
        while (!answer.contains("\r\n\r\n") && connection.waitForReadyRead(5000))
            answer += connection.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        // The premise of the test: the response has been sent and the connection is still open.
        // Had the server closed it already, the stop below would prove nothing.
        QVERIFY(connection.state() == QAbstractSocket::ConnectedState);

        QElapsedTimer stopping;
        stopping.start();
        // terminate() and waitForExit() are called separately, because stop() allows 10 seconds
        // and would hide a delay of 5.
        QVERIFY(server.terminate());
        QVERIFY2(server.waitForExit(2000),
                 qPrintable(QStringLiteral("still running after %1 ms").arg(stopping.elapsed())));
        // Ending in time is not enough: a process that was brought down by the signal reports -1
        // here.
        QCOMPARE(server.exitCode(), 0);
        // The emulator ended the connection rather than leaving it to the
        // kernel at exit.
        QVERIFY(connection.waitForDisconnected(2000) || connection.state() == QAbstractSocket::UnconnectedState);
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that networking and
// QProcess need without requiring a display.
QTEST_GUILESS_MAIN(TestDevServerProtocol)
#include "tst_devserver_protocol.moc"
