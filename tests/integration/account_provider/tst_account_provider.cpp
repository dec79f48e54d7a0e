// SPDX-License-Identifier: MIT
// AccountProvider against the account server emulator: sign-in flows and
// their error codes, token renewal (ahead of expiry, after a 401, single
// flight, recovery), when a rejection ends the session, the QR protocol
// between two clients, session import and sign-out.
#include "services/account/AccountProvider.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/QrLoginLink.h"
#include "services/account/StateException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"
#include "support/StubHostPlatform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// One client installation: its stores, host, clock and account holder.
class Client {
public:
    // A shared store belongs to the caller and must outlive the client. Without one, the client
    // uses ownSecure, which no other client sees.
    Client(const QString &baseUrl, HalvexBridge &bridge, SecureStore *sharedSecure = nullptr,
           std::optional<QString> machineId = std::nullopt, AccountProviderSettings settings = {})
        : secure(sharedSecure ? *sharedSecure : ownSecure), host(folder.path(), std::move(machineId))
    {
        // The address given here replaces any that the passed settings carry. An empty one makes a
        // client without a built-in server.
        settings.defaultBaseUrl = baseUrl;
        // The clock adds the offset anew at each call, so a later expireIn takes effect without
        // building the holder again.
        provider = std::make_unique<AccountProvider>(
            preferences, secure, bridge, host,
            [offset = clockOffset] { return QDateTime::currentDateTime().addSecs(*offset); }, settings);
    }

    AccountProvider &operator*() { return *provider; }
    AccountProvider *operator->() { return provider.get(); }

    // Blocks until the holder has loaded. Stores, preferences and files that the load should find
    // must be filled before this call.
    void load() { AwaitTask::run(provider->load()); }
    // Moves this client's clock so the session expires `seconds` from now.
    void expireIn(qint64 seconds)
    {
        // Needs a session. With offset 0 and 900 s left, expireIn(30) adds 900 - 30 = 870, so the
        // shifted clock sees 30 s left. expireIn(-10) adds 910, which puts the expiry 10 s in the
        // past. The server's own clock does not move, so it may still accept a token that the
        // client holds for expired.
        const QDateTime now = QDateTime::currentDateTime().addSecs(*clockOffset);
        *clockOffset += now.secsTo(provider->session()->expiresAt) - seconds;
    }
    // The server address is left out because it belongs to the installation and may stay after a
    // sign-out. The tests expect the remaining keys to be gone by then.
    QStringList accountPreferenceKeys() const
    {
        QStringList keys = preferences.keys().filter(QStringLiteral("halvex.account."));
        keys.removeAll(AccountProvider::ServerUrlKey);
        return keys;
    }
    // Looks into ownSecure, not into the store in use. For a client built on a shared store the
    // list says nothing about its session, so those tests peek into the shared store instead.
    QStringList secureSessionKeys() const
    {
        QStringList keys;
        for (const QString &key :
             {AccountProvider::AccessTokenKey, AccountProvider::RefreshTokenKey, AccountProvider::AccessExpiresAtKey}) {
            if (ownSecure.has(key))
                keys << key;
        }
        return keys;
    }

    // Declared before host, whose constructor takes its path. Tests also place a session.json here
    // for the holder to import.
    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    MemorySecureStore ownSecure;
    SecureStore &secure;
    StubHostPlatform host;
    // Shared with the holder's clock: a request still running when the
    // client goes (the subscription refresh that follows a profile pull)
    // may read the clock after this object is gone.
    std::shared_ptr<qint64> clockOffset = std::make_shared<qint64>(0);
    // Declared last so that it is destroyed first, while the preferences, the secure store and the
    // host it was given still exist.
    std::unique_ptr<AccountProvider> provider;
};

// Records the hooks of later parts, to check the order of a sign-in.
class RecordingProvider : public AccountProvider {
public:
    using AccountProvider::AccountProvider;

    // Notes the state at the moment of the call and fetches nothing. With a profile present and a
    // sign-in still running the entry reads "refreshConfig+me+busy", so one string checks both
    // conditions and the position in the sequence.
    QCoro::Task<void> refreshConfig() override
    {
        events << QStringLiteral("refreshConfig") + (me() ? QStringLiteral("+me") : QString())
                      + (busy() ? QStringLiteral("+busy") : QString());
        co_return;
    }
    // Recorded only; the base class version does not run, so no subscription request goes out.
    void refreshSubscription() override { events << QStringLiteral("refreshSubscription"); }

    // Entries stand in call order. A test clears the list between phases to see the hooks of one
    // phase alone.
    QStringList events;

protected:
    // Unlike the other hooks this one passes the call on, because signInSequence also checks that
    // the cached configuration has really left the preferences.
    void resetConfigCache() override
    {
        events << QStringLiteral("resetConfigCache");
        AccountProvider::resetConfigCache();
    }
    void stopConfigStream() override { events << QStringLiteral("stopConfigStream"); }
    void resetLocations() override { events << QStringLiteral("resetLocations"); }
};

} // namespace

// The slots share one emulator, started once, while each builds its own clients. Qt Test calls
// init before every data row as well as every plain slot, so a row does not depend on what the one
// before it asked of the server. Most slots follow one pattern: prepare the client, tell the
// server how to misbehave, reset the counters if requests matter, then run the call and compare.
class TestAccountProvider : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestAccountProvider() : AccountEmulatorFixture(QStringLiteral("user")) { }

private:
    // The client comes back already loaded. Tests that must fill its preferences, folder or own
    // secure store beforehand construct Client directly and call load themselves.
    std::unique_ptr<Client> client(SecureStore *sharedSecure = nullptr, std::optional<QString> machineId = std::nullopt,
                                   AccountProviderSettings settings = {})
    {
        auto c =
            std::make_unique<Client>(m_server.apiBaseUrl(), m_bridge, sharedSecure, std::move(machineId), settings);
        c->load();
        return c;
    }

    // A client signed in to a fresh e-mail account.
    std::unique_ptr<Client> signedInClient(SecureStore *sharedSecure = nullptr, QString *email = nullptr)
    {
        // The account is registered through this very client, so the server already knows one
        // device for it when a test signs in elsewhere.
        auto c = client(sharedSecure);
        const QString address = newEmail();
        signUp(*c->provider, address);
        if (email)
            *email = address;
        return c;
    }

    // True only for an AuthException with exactly this code. A call that succeeds or ends with
    // another code gives false, and an exception of another type passes through to the test.
    static bool authRejected(const std::function<void()> &run, const QString &code)
    {
        try {
            run();
        } catch (const AuthException &error) {
            return error.code() == code;
        }
        return false;
    }

private slots:
    void initTestCase() { startEmulator(); }

    void init() { resetEmulator(); }

    // ---- Sign-in ----

    void signUpThenSignIn()
    {
        QString email;
        auto first = signedInClient(nullptr, &email);
        QVERIFY((*first)->signedIn());
        QVERIFY(!(*first)->busy());
        QVERIFY(!(*first)->loginError());
        // The three keys are the access token, the refresh token and the expiry.
        QCOMPARE(first->secureSessionKeys().size(), 3);
        QCOMPARE((*first)->me()->email, email);
        QVERIFY(first->preferences.contains(AccountProvider::MeCacheKey));

        // This client has stores of its own, so the sign-in can rest only on the account the
        // server holds.
        auto second = client();
        QSignalSpy changed(second->provider.get(), &AccountProvider::changed);
        QVERIFY(AwaitTask::run((*second)->login(email, QStringLiteral("ru"), Password)));
        QVERIFY((*second)->signedIn());
        QCOMPARE((*second)->me()->email, email);
        QVERIFY(changed.count() >= 2); // busy on, then signed in
    }

    // The scenario picks the branch in signInFailures that provokes the failure, and the code is
    // what loginErrorText must then give. A new row needs a branch with the same text.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("code");
        QTest::addRow("wrong password") << "wrong password"
                                        << "invalid_credentials";
        QTest::addRow("unknown account") << "unknown account"
                                         << "invalid_credentials";
        QTest::addRow("device limit") << "device limit"
                                      << "device_limit_reached";
        QTest::addRow("short password") << "short password"
                                        << "weak_password";
        QTest::addRow("bad e-mail") << "bad e-mail"
                                    << "invalid_input";
        QTest::addRow("400 naming Password") << "forced 400 password"
                                             << "weak_password";
        QTest::addRow("400 without it") << "forced 400 other"
                                        << "invalid_input";
        QTest::addRow("e-mail taken") << "email taken"
                                      << "email_taken";
        QTest::addRow("server error") << "server error"
                                      << "server_error";
        // Two different bad answers with status 200: a body that is not JSON counts as a server
        // error, while valid JSON without the expected fields is an unexpected error.
        QTest::addRow("body not JSON") << "not json"
                                       << "server_error";
        QTest::addRow("body of the wrong shape") << "wrong shape"
                                                 << "unexpected_error";
        QTest::addRow("passphrase wrong") << "passphrase wrong"
                                          << "invalid_credentials";
        QTest::addRow("google unavailable") << "google"
                                            << "google_signin_unavailable";
    }

    // Every failure ends with its code, busy off, and still signed out.
    void signInFailures()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, code);
        QString existing;
        signedInClient(nullptr, &existing);
        // The failing client is separate from the one that registered the account and names its
        // own machine, so the device limit row has a second device to refuse.
        auto c = client(nullptr, QStringLiteral("machine-%1").arg(accountsMade()));
        AccountProvider &account = **c;
        const QString registerPath = QStringLiteral("/api/v1/auth/register");
        // Starts as true so that a scenario without a branch fails at the check below and does not
        // pass unnoticed.
        bool ok = true;
        if (scenario == QLatin1String("wrong password")) {
            ok = AwaitTask::run(account.login(existing, QStringLiteral("en"), QStringLiteral("wrong password!")));
        } else if (scenario == QLatin1String("unknown account")) {
            ok = AwaitTask::run(account.login(newEmail(), QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("device limit")) {
            // The account already has the device that registered it, so with a limit of 1 this
            // sign-in asks for one too many.
            m_server.settings({{"device_limit", 1}});
            ok = AwaitTask::run(account.login(existing, QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("short password")) {
            ok = AwaitTask::run(account.registerAccount(newEmail(), QStringLiteral("en"), QStringLiteral("short")));
        } else if (scenario == QLatin1String("bad e-mail")) {
            ok = AwaitTask::run(
                account.registerAccount(QStringLiteral("not-an-address"), QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("forced 400 password")) {
            // The error name "rule" does not decide the code here; the word in the message does.
            // It is written in capitals to show that case does not matter. The next branch sends a
            // 400 without the word and expects "invalid_input".
            m_server.forceStatus(registerPath, 400, 1,
                                 QStringLiteral("{\"error\":\"rule\",\"message\":\"PASSWORD too common\"}"));
            ok = AwaitTask::run(account.registerAccount(newEmail(), QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("forced 400 other")) {
            m_server.forceStatus(registerPath, 400, 1, QStringLiteral("{\"error\":\"invalid_input\"}"));
            ok = AwaitTask::run(account.registerAccount(newEmail(), QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("email taken")) {
            ok = AwaitTask::run(account.registerAccount(existing, QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("server error")) {
            m_server.forceStatus(QStringLiteral("/api/v1/auth/login"), 500, 1);
            ok = AwaitTask::run(account.login(existing, QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("not json")) {
            // The status is a success, so the failure has to come from reading the body.
            m_server.forceStatus(QStringLiteral("/api/v1/auth/login"), 200, 1, QStringLiteral("welcome"), {},
                                 QStringLiteral("text/plain"));
            ok = AwaitTask::run(account.login(existing, QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("wrong shape")) {
            m_server.forceStatus(QStringLiteral("/api/v1/auth/login"), 200, 1, QJsonObject{{"token", "x"}});
            ok = AwaitTask::run(account.login(existing, QStringLiteral("en"), Password));
        } else if (scenario == QLatin1String("passphrase wrong")) {
            ok = AwaitTask::run(account.passphraseLogin(QStringLiteral("AAAA-BBBB"), QStringLiteral("en"),
                                                        QStringLiteral("no such words here ok")));
        } else if (scenario == QLatin1String("google")) {
            ok = AwaitTask::run(account.oauthGoogleLogin(QStringLiteral("id-token"), QStringLiteral("en")));
        }
        QVERIFY(!ok);
        QCOMPARE(account.loginErrorText(), code);
        QVERIFY(!account.busy());
        QVERIFY(!account.signedIn());
        // A failed attempt must not leave part of a session behind, which the next start would
        // read.
        QVERIFY(c->secureSessionKeys().isEmpty());
    }

    // No route to the server: "network_error", and busy was on meanwhile.
    void noNetwork()
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block, so
        // nothing listens there any more and the connection is refused at once.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            closedPort = probe.serverPort();
        }
        Client c(QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort), m_bridge);
        c.load();
        QList<bool> busyStates;
        // Each notification adds the busy state seen at that moment. The list must be exactly
        // true, then false: one signal as the sign-in starts and one as it fails, with none in
        // between.
        connect(c.provider.get(), &AccountProvider::changed, this, [&] { busyStates << c->busy(); });
        QVERIFY(!AwaitTask::run(c->login(QStringLiteral("a@b.c"), QStringLiteral("en"), Password)));
        QCOMPARE(c->loginErrorText(), QStringLiteral("network_error"));
        QVERIFY(!c->busy());
        QCOMPARE(busyStates, (QList<bool>{true, false}));
    }

    // Headers that do not come within the (shortened) limit: "network_error".
    void headerTimeout()
    {
        QString email;
        signedInClient(nullptr, &email);
        m_server.delay(QStringLiteral("/api/v1/auth/login"), 2000, 1);
        AccountProviderSettings settings;
        // The server holds its answer for 2000 ms and the client waits 300 ms. The check that less
        // than 1800 ms passed shows that the limit ended the call and not the late answer.
        settings.headerLimit = 300ms;
        auto c = client(nullptr, std::nullopt, settings);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!AwaitTask::run((*c)->login(email, QStringLiteral("en"), Password)));
        QVERIFY(clock.elapsed() < 1800);
        QCOMPARE((*c)->loginErrorText(), QStringLiteral("network_error"));
        QVERIFY(!(*c)->busy());
    }

    // Without a base URL there is no service and no request at all.
    void serverUrlMissing()
    {
        Client c(QString(), m_bridge);
        c.load();
        QVERIFY(!c->hasService());
        // Reset after the load, so the total of 0 at the end covers just the calls below.
        m_server.resetCounters();
        QVERIFY(!AwaitTask::run(c->login(QStringLiteral("a@b.c"), QStringLiteral("en"), Password)));
        QCOMPARE(c->loginErrorText(), QStringLiteral("server_url_missing"));
        QVERIFY(!AwaitTask::run(c->passphraseSignup(QStringLiteral("en"))));
        QVERIFY(!AwaitTask::run(c->approveQrLogin(QStringLiteral("Windows (via QR)"), QStringLiteral("n"))));
        // Methods that change an account throw when there is no server, while the sign-in calls
        // above report through their result and the approval gives false.
        QVERIFY_THROWS_EXCEPTION(StateException, AwaitTask::run(c->attachPassphrase()));
        QVERIFY_THROWS_EXCEPTION(StateException, AwaitTask::run(c->detachEmail()));
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // Clearing is silent when no error is set, so listeners are not woken for nothing. After a
    // failed sign-in it notifies exactly once.
    void clearLoginErrorNotifiesOnlyWhenSet()
    {
        auto c = client();
        QSignalSpy changed(c->provider.get(), &AccountProvider::changed);
        (*c)->clearLoginError();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!AwaitTask::run((*c)->login(newEmail(), QStringLiteral("en"), Password)));
        // Drops the signals of the failed sign-in itself, which would otherwise be counted with
        // the one from clearing.
        changed.clear();
        (*c)->clearLoginError();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!(*c)->loginError());
    }

    // An anonymous account: number and passphrase come back once and sign in again.
    void passphraseAccount()
    {
        auto c = client();
        const std::optional<PassphraseSignupResult> created =
            AwaitTask::run((*c)->passphraseSignup(QStringLiteral("ru")));
        QVERIFY(created);
        // A number such as AB12-CD34 matches: two groups of four capitals or digits with a hyphen
        // between them.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[A-Z0-9]{4}-[A-Z0-9]{4}$")).match(created->accountNumber).hasMatch(),
            qPrintable(created->accountNumber));
        // The passphrase is five words separated by single spaces.
        QCOMPARE(created->passphrase.split(u' ').size(), 5);
        QVERIFY((*c)->signedIn());
        QCOMPARE((*c)->me()->accountNumber, created->accountNumber);
        QVERIFY((*c)->me()->hasPassphrase);

        // The second client knows nothing but the number and the passphrase, so these two alone
        // must be enough to sign in.
        auto other = client();
        QVERIFY(AwaitTask::run(
            (*other)->passphraseLogin(created->accountNumber, QStringLiteral("en"), created->passphrase)));
        QCOMPARE((*other)->me()->accountNumber, created->accountNumber);
    }

    // The order of a sign-in: session stored, configuration cache reset,
    // profile pulled, configuration fetched, then busy off.
    void signInSequence()
    {
        // The parts are put together by hand because Client always creates a plain
        // AccountProvider. The holder is declared after everything it refers to and so is
        // destroyed before it.
        QTemporaryDir folder;
        MemoryPreferencesStore preferences;
        MemorySecureStore secure;
        StubHostPlatform host(folder.path());
        AccountProviderSettings settings;
        settings.defaultBaseUrl = m_server.apiBaseUrl();
        RecordingProvider account(preferences, secure, m_bridge, host, {}, settings);
        AwaitTask::run(account.load());
        // Filled after the load and before the sign-in, so that their absence afterwards is the
        // work of the cache reset.
        preferences.setString(AccountProvider::ConfigCacheKey, QStringLiteral("{}"));
        preferences.setString(AccountProvider::ConfigEtagKey, QStringLiteral("\"e1\""));
        QVERIFY(AwaitTask::run(account.registerAccount(newEmail(), QStringLiteral("en"), Password)));
        // The last entry carries both marks: the profile was there before the configuration was
        // asked for, and busy had not been switched off yet.
        QCOMPARE(account.events, (QStringList{"resetConfigCache", "refreshSubscription", "refreshConfig+me+busy"}));
        QVERIFY(!preferences.contains(AccountProvider::ConfigCacheKey));
        QVERIFY(!preferences.contains(AccountProvider::ConfigEtagKey));

        // Leaves only the hooks of the sign-out in the list compared below.
        account.events.clear();
        AwaitTask::run(account.logout());
        QCOMPARE(account.events, (QStringList{"stopConfigStream", "resetLocations"}));
    }

    // ---- Token renewal ----

    void refreshAheadOfExpiry_data()
    {
        // The rows stand on both sides of the margin for renewing early: with 30 s left the token
        // is renewed first, with 90 s left it is used as it is.
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<int>("refreshes");
        QTest::addRow("expires in 30 s") << 30 << 1;
        QTest::addRow("expires in 90 s") << 90 << 0;
        QTest::addRow("already expired") << -5 << 1;
    }

    void refreshAheadOfExpiry()
    {
        QFETCH(int, secondsLeft);
        QFETCH(int, refreshes);
        auto c = signedInClient();
        // A copy, because a renewal replaces the session inside the holder.
        const Session before = *(*c)->session();
        c->expireIn(secondsLeft);
        // Registration and its profile pull also made requests. From here on just the pull below
        // counts.
        m_server.resetCounters();
        AwaitTask::run((*c)->pullMe());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), refreshes);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/me")), 1);
        QVERIFY((*c)->signedIn());
        // Compares two truths: the token must have changed in the rows that expect a refresh and
        // must be the same in the row that expects none.
        QCOMPARE((*c)->session()->refreshToken != before.refreshToken, refreshes == 1);
        // A renewal is stored as well.
        QCOMPARE(c->ownSecure.peek(AccountProvider::RefreshTokenKey), (*c)->session()->refreshToken);
    }

    // A stored expiry that is missing or unreadable counts as 900 s from start.
    void unknownExpiry_data()
    {
        QTest::addColumn<QString>("expiry"); // "-": absent
        QTest::addRow("absent") << "-";
        QTest::addRow("unparsable") << "next tuesday";
    }

    void unknownExpiry()
    {
        QFETCH(QString, expiry);
        auto first = signedInClient();
        MemorySecureStore store;
        store.failWith(SecureStoreResult::Status::Ok);
        // The tokens are real ones from a signed-in client, so the expiry is the only odd part of
        // the stored session.
        AwaitTask::run(store.write(AccountProvider::AccessTokenKey, (*first)->session()->accessToken));
        AwaitTask::run(store.write(AccountProvider::RefreshTokenKey, (*first)->session()->refreshToken));
        if (expiry != QLatin1String("-"))
            AwaitTask::run(store.write(AccountProvider::AccessExpiresAtKey, expiry));
        Client c(m_server.apiBaseUrl(), m_bridge, &store);
        const QDateTime start = QDateTime::currentDateTime();
        c.load();
        QVERIFY(c->signedIn());
        // The start is taken before the load and both times are compared in whole seconds, so one
        // second either way is allowed around 900.
        const qint64 lifetime = start.secsTo(c->session()->expiresAt);
        QVERIFY2(lifetime >= 899 && lifetime <= 901, qPrintable(QString::number(lifetime)));
    }

    // Three calls meeting an expired token share one refresh request.
    void concurrentCallsShareOneRefresh()
    {
        auto c = signedInClient();
        c->expireIn(-10);
        m_server.resetCounters();
        // A QCoro task runs from the call up to its first real wait. All three calls have
        // therefore met the expired token before the first AwaitTask lets the event loop deliver
        // an answer.
        QCoro::Task<WebHandoff> a = (*c)->createWebHandoff(QStringLiteral("/billing"));
        QCoro::Task<WebHandoff> b = (*c)->createWebHandoff(QStringLiteral("/billing"));
        QCoro::Task<void> profile = (*c)->pullMe();
        QVERIFY(AwaitTask::run(std::move(a)).handoffUrl.isValid());
        QVERIFY(AwaitTask::run(std::move(b)).handoffUrl.isValid());
        AwaitTask::run(std::move(profile));
        // The renewal is shared but the calls are not: one refresh serves two hand-off requests
        // and a profile pull.
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), 1);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/web-handoff")), 2);
        QVERIFY((*c)->signedIn());
        // The next renewal is a new request, not the finished one.
        c->expireIn(-10);
        // The counters were not reset, so the total rises from 1 to 2. A holder that kept handing
        // out the finished renewal would stay at 1.
        AwaitTask::run((*c)->pullMe());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), 2);
    }

    // A rejected refresh retries once with a differently stored token
    // (another run renewed the session), and never with the same one.
    void refreshRecovery_data()
    {
        QTest::addColumn<bool>("storedTokenDiffers");
        QTest::addColumn<int>("refreshRequests");
        QTest::addRow("stored token differs") << true << 2;
        QTest::addRow("same token stored") << false << 1;
    }

    void refreshRecovery()
    {
        QFETCH(bool, storedTokenDiffers);
        QFETCH(int, refreshRequests);
        MemorySecureStore shared;
        auto first = signedInClient(&shared);
        if (storedTokenDiffers) {
            // A second run on the same store renews (and so rotates) the token.
            auto second = client(&shared);
            // The pull renews because only 10 s are left, and the new token goes to the shared
            // store. The first client still holds the old token in memory, which the server no
            // longer accepts.
            second->expireIn(10);
            AwaitTask::run((*second)->pullMe());
            QVERIFY(shared.peek(AccountProvider::RefreshTokenKey) != (*first)->session()->refreshToken);
        } else {
            // No one else renewed here, so the store holds the same token as the client and the
            // refusal has to be forced.
            m_server.forceStatus(QStringLiteral("/api/v1/auth/refresh"), 401, 1);
        }
        // Must come after the second client's own renewal, which would otherwise be counted too.
        m_server.resetCounters();
        first->expireIn(10);
        QCoro::Task<WebHandoff> handoff = (*first)->createWebHandoff(QStringLiteral("/"));
        // With a different token stored, the old one is refused, the stored one is read and tried,
        // and the hand-off succeeds: two requests. With the same token there is nothing new to
        // try, so one request is followed by the exception.
        if (storedTokenDiffers) {
            QVERIFY(AwaitTask::run(std::move(handoff)).handoffUrl.isValid());
            QCOMPARE((*first)->session()->refreshToken, shared.peek(AccountProvider::RefreshTokenKey));
        } else {
            QVERIFY(authRejected([&] { AwaitTask::run(std::move(handoff)); }, QStringLiteral("refresh_rejected")));
        }
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), refreshRequests);
        // Only a profile pull or configuration refresh may end the session.
        QVERIFY((*first)->signedIn());
    }

    // The core state is the text that the fake core returns for HalvexGetConnectionState, which
    // the holder asks for when a refresh is rejected.
    void rejectedRefresh_data()
    {
        QTest::addColumn<QString>("coreState");
        QTest::addColumn<bool>("staysSignedIn");
        QTest::addRow("tunnel reconnecting") << "reconnecting" << true;
        QTest::addRow("tunnel connected") << "connected" << false;
        QTest::addRow("tunnel off") << "disconnected" << false;
    }

    // A rejection while the tunnel re-establishes itself is not trusted; any
    // other signs out at the next pull and removes every stored account key.
    void rejectedRefresh()
    {
        QFETCH(QString, coreState);
        QFETCH(bool, staysSignedIn);
        auto c = signedInClient();
        // Makes the later check for an empty list meaningful: there was something to remove.
        QVERIFY(!c->accountPreferenceKeys().isEmpty());
        m_core.setResult("HalvexGetConnectionState", coreState.toUtf8().constData());
        // With 10 s left the pull has to renew first and meets this 401. The rejection comes from
        // the refresh and not from the profile request.
        m_server.forceStatus(QStringLiteral("/api/v1/auth/refresh"), 401, 1);
        c->expireIn(10);
        // What each notification said; background loads of the signed-in
        // client (locations) may notify as well.
        QList<bool> signedInStates;
        connect(c->provider.get(), &AccountProvider::changed, this, [&] { signedInStates << (*c)->signedIn(); });
        AwaitTask::run((*c)->pullMe());
        QCOMPARE((*c)->signedIn(), staysSignedIn);
        // The tunnel state is asked for once for the one rejection.
        QCOMPARE(m_core.callCount("HalvexGetConnectionState"), 1);
        if (staysSignedIn) {
            QCOMPARE(c->secureSessionKeys().size(), 3);
            QVERIFY((*c)->me());
            // Staying signed in also means that no listener was told otherwise in between.
            QVERIFY(!signedInStates.contains(false));
        } else {
            QCOMPARE(c->secureSessionKeys(), QStringList());
            QCOMPARE(c->accountPreferenceKeys(), QStringList());
            QVERIFY(!(*c)->me());
            QVERIFY(!signedInStates.isEmpty());
            // Only the last notification is fixed, since earlier ones may come from other work
            // while the session still stood.
            QCOMPARE(signedInStates.constLast(), false);
        }
    }

    // A 401 that persists after a good refresh is the endpoint's answer, not
    // the session's end.
    void endpointRefusingTwice()
    {
        auto c = signedInClient();
        m_server.resetCounters();
        // Two forced answers: the first 401 leads to a refresh, the second meets the repeated
        // request. A third attempt would go through and the test would see no exception.
        m_server.forceStatus(QStringLiteral("/api/v1/auth/web-handoff"), 401, 2);
        try {
            AwaitTask::run((*c)->createWebHandoff(QStringLiteral("/billing")));
            QFAIL("the hand-off should fail");
        } catch (const ApiException &error) {
            // The caller gets the endpoint's own status, not the "refresh_rejected" of a lost
            // session.
            QCOMPARE(error.statusCode(), 401);
        }
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/refresh")), 1);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/web-handoff")), 2);
        QVERIFY((*c)->signedIn());
        QCOMPARE(c->secureSessionKeys().size(), 3);
    }

    // Network trouble while renewing ahead of expiry: the old token is tried.
    void refreshNetworkFailureAheadOfExpiry()
    {
        auto c = signedInClient();
        m_server.forceStatus(QStringLiteral("/api/v1/auth/refresh"), 503, 1);
        // The client is within its margin for renewing, but the token has not run out, so it is
        // still worth sending.
        c->expireIn(30);
        // Taken after the clock was moved. The failed renewal must leave tokens and expiry exactly
        // as they were.
        const Session before = *(*c)->session();
        AwaitTask::run((*c)->pullMe());
        QCOMPARE(*(*c)->session(), before);
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/me")), 2); // sign-in and this pull
    }

    // ---- QR sign-in between two clients ----

    void qrProtocol()
    {
        QString email;
        auto approver = signedInClient(nullptr, &email);
        auto newcomer = client();
        // The newcomer has no session yet, so starting and polling go straight through its service
        // object and not through the account holder.
        std::shared_ptr<AccountService> service = (*newcomer)->service();

        const QrLoginStart start = AwaitTask::run(service->qrStart());
        QVERIFY(start.expiresAt > QDateTime::currentDateTimeUtc());
        // Builds the link that the new device would show and parses it as the scanning device
        // would, so the approval below uses a nonce that has made the whole way.
        const std::optional<QString> scanned = parseQrLoginNonce(QrLoginLink::forNonce(start.nonce));
        QCOMPARE(scanned, std::optional<QString>(start.nonce));

        QCOMPARE(AwaitTask::run(service->qrPoll(start.nonce)).status, QrLoginPoll::Status::Pending);
        QVERIFY(AwaitTask::run((*approver)->approveQrLogin(QStringLiteral("Windows (via QR)"), *scanned)));
        // The poll after the approval carries the session, which the newcomer then has to adopt;
        // polling alone does not sign it in.
        const QrLoginPoll approved = AwaitTask::run(service->qrPoll(start.nonce));
        QCOMPARE(approved.status, QrLoginPoll::Status::Approved);
        QVERIFY(approved.session);

        QSignalSpy changed(newcomer->provider.get(), &AccountProvider::changed);
        // Adopting ends like a sign-in: when the task is done the tokens are stored and the
        // profile has been pulled.
        QVERIFY(AwaitTask::run((*newcomer)->adoptSession(*approved.session)));
        QVERIFY((*newcomer)->signedIn());
        QCOMPARE((*newcomer)->me()->email, email);
        QCOMPARE(newcomer->ownSecure.peek(AccountProvider::AccessTokenKey), approved.session->accessToken);
        QVERIFY(changed.count() >= 1);

        // A nonce serves once.
        QVERIFY(!AwaitTask::run((*approver)->approveQrLogin(QStringLiteral("Windows (via QR)"), *scanned)));
    }

    // Without a session the approval is turned down locally, as the request total of 0 shows.
    void qrApprovalNeedsSession()
    {
        auto c = client();
        AwaitTask::run((*c)->ensureLocations()); // the catalogue load that loading starts
        m_server.resetCounters();
        QVERIFY(!AwaitTask::run((*c)->approveQrLogin(QStringLiteral("Windows (via QR)"), QStringLiteral("n"))));
        QCOMPARE(m_server.totalRequests(), 0);
    }

    // ---- Session storage ----

    void sessionImport_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("storeWorks");
        QTest::addRow("session.json") << "file" << true;
        QTest::addRow("preferences") << "preferences" << true;
        QTest::addRow("session.json, keyring refusing") << "file" << false;
    }

    // A session left by an older version is moved into the secure store, and
    // its old places are cleared only once that worked.
    void sessionImport()
    {
        QFETCH(QString, source);
        QFETCH(bool, storeWorks);
        // Gives tokens the server knows, so the imported session can be used for a real profile
        // pull.
        auto original = signedInClient();
        const Session session = *(*original)->session();
        // The expiry is compared in its text form, the one that is stored, so finer parts of the
        // time that the text does not keep cannot cause a difference.
        const QString expiry = Session::expiryText(session.expiresAt);

        Client c(m_server.apiBaseUrl(), m_bridge);
        const QString file = c.folder.filePath(QStringLiteral("session.json"));
        if (source == QLatin1String("file")) {
            // Closed when this block ends, which puts the content on disk before the load reads
            // it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(QJsonObject{{"access", session.accessToken},
                                                {"refresh", session.refreshToken},
                                                {"expires", expiry}})
                          .toJson());
        } else {
            c.preferences.setString(AccountProvider::AccessTokenKey, session.accessToken);
            c.preferences.setString(AccountProvider::RefreshTokenKey, session.refreshToken);
            c.preferences.setString(AccountProvider::AccessExpiresAtKey, expiry);
        }
        if (!storeWorks)
            c.ownSecure.failWith(SecureStoreResult::Status::AccessDenied);
        c.load();
        // Holds in the refusing row as well: the session is used even though it could not be
        // moved.
        QVERIFY(c->signedIn());
        QCOMPARE(c->session()->refreshToken, session.refreshToken);
        QCOMPARE(Session::expiryText(c->session()->expiresAt), expiry);
        if (storeWorks) {
            c.ownSecure.failWith(SecureStoreResult::Status::Ok);
            QCOMPARE(c.ownSecure.peek(AccountProvider::AccessTokenKey), session.accessToken);
            QCOMPARE(c.ownSecure.peek(AccountProvider::AccessExpiresAtKey), expiry);
            // The old copies may go only now that the store holds the tokens; a leftover file
            // would keep them readable in the folder.
            QVERIFY(!QFile::exists(file));
            QVERIFY(!c.preferences.contains(AccountProvider::AccessTokenKey));
            QVERIFY(!c.preferences.contains(AccountProvider::RefreshTokenKey));
            // The imported session works: the profile arrives.
            QTRY_VERIFY(c->me().has_value());
        } else {
            // With the keyring refusing, the file is the only lasting copy. Deleting it would lose
            // the session at the next start.
            QCOMPARE(QFile::exists(file), source == QLatin1String("file"));
        }
    }

    void malformedSessionFileIsIgnored()
    {
        Client c(m_server.apiBaseUrl(), m_bridge);
        QFile out(c.folder.filePath(QStringLiteral("session.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"access":"only-one"})");
        // Closed by hand because the object lives on through the load, which must find the whole
        // content. The file lacks a refresh token, so it counts as no session, and loading still
        // completes.
        out.close();
        c.load();
        QVERIFY(c->loaded());
        QVERIFY(!c->signedIn());
    }

    // A restart shows the cached profile until the first pull completes.
    void profileCacheAtStart()
    {
        // This client has no session, so the profile can come only from the preferences.
        Client c(m_server.apiBaseUrl(), m_bridge);
        c.preferences.setString(AccountProvider::MeCacheKey,
                                QStringLiteral(R"({"account_id":"acc","email":"cached@example.com","plan":"pro",
                                                   "email_verified":true,"device_count":2,"is_trial":false,
                                                   "trial_ends_at":null,"trial_days_left":0})"));
        c.load();
        QVERIFY(c->loaded());
        QCOMPARE(c->me()->email, QStringLiteral("cached@example.com"));
        QCOMPARE(c->me()->plan, QStringLiteral("pro"));
        // The cached text has no account number, which must read as empty and not spoil the rest
        // of the profile.
        QVERIFY(c->me()->accountNumber.isEmpty());

        Client broken(m_server.apiBaseUrl(), m_bridge);
        // A cache that cannot be parsed counts as no profile and does not stop the load.
        broken.preferences.setString(AccountProvider::MeCacheKey, QStringLiteral("{not json"));
        broken.load();
        QVERIFY(!broken->me());
    }

    // A stored session is read at start and the profile pulled afterwards.
    void restartKeepsSession()
    {
        // Declared before both clients, which refer to it until they are destroyed.
        MemorySecureStore shared;
        QString email;
        auto first = signedInClient(&shared, &email);
        // The secure store is shared but the preferences are not. This client has no cached
        // profile, so the e-mail below can only come from the server.
        auto second = client(&shared);
        QVERIFY((*second)->loaded());
        QCOMPARE((*second)->session()->refreshToken, (*first)->session()->refreshToken);
        // Polls because loading does not promise that the pull has finished. Until it has, the
        // expression gives an empty string and never touches a missing profile.
        QTRY_COMPARE((*second)->me() ? (*second)->me()->email : QString(), email);
    }

    // ---- Sign-out ----

    // The local sign-out is immediate; the server request is abandoned when slow.
    void logoutWithSlowServer()
    {
        AccountProviderSettings settings;
        // The server holds the answer for 3000 ms and the client gives up after 200 ms. The bound
        // of 1000 ms below leaves room for slow machines and still lies far from the delay.
        settings.logoutLimit = 200ms;
        auto c = client(nullptr, std::nullopt, settings);
        // Registered by hand because signedInClient takes no settings.
        QVERIFY(AwaitTask::run((*c)->registerAccount(newEmail(), QStringLiteral("en"), Password)));
        m_server.delay(QStringLiteral("/api/v1/auth/logout"), 3000, 1);
        QSignalSpy changed(c->provider.get(), &AccountProvider::changed);
        QElapsedTimer clock;
        clock.start();
        AwaitTask::run((*c)->logout());
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!(*c)->signedIn());
        QVERIFY(!(*c)->me());
        // One signal for the whole sign-out: the abandoned request adds none of its own.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c->secureSessionKeys(), QStringList());
        QCOMPARE(c->accountPreferenceKeys(), QStringList());
        // Giving up on the answer does not mean the request was not sent; the server must still
        // see it.
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/logout")), 1);
    }

    // Signing out while a sign-in still pulls its profile leaves the
    // sign-in screen usable at once, and the late tail changes nothing.
    void logoutDuringSignInTail()
    {
        auto c = client();
        // Holds the sign-in between two steps: the session is stored already, the profile is not
        // there yet, and busy is still on.
        m_server.delay(QStringLiteral("/api/v1/me"), 600, 1);
        QCoro::Task<bool> signIn = (*c)->registerAccount(newEmail(), QStringLiteral("en"), Password);
        // Waits for exactly that window. Signing out earlier would test a sign-in that has no
        // session yet.
        QTRY_VERIFY((*c)->signedIn());
        QVERIFY((*c)->busy());
        AwaitTask::run((*c)->logout());
        QVERIFY(!(*c)->busy());
        QVERIFY(!(*c)->signedIn());
        // Lets the held sign-in run to its end. Its result is not compared; what counts is that it
        // switches nothing back on.
        AwaitTask::run(std::move(signIn));
        QVERIFY(!(*c)->busy());
        QVERIFY(!(*c)->signedIn());
        QCOMPARE(c->secureSessionKeys(), QStringList());
    }

    // Sign-out revokes the refresh token on the server.
    void logoutRevokesRefreshToken()
    {
        auto c = signedInClient();
        // Token and service are taken before the sign-out, since the holder gives up its session
        // there.
        const QString refreshToken = (*c)->session()->refreshToken;
        std::shared_ptr<AccountService> service = (*c)->service();
        AwaitTask::run((*c)->logout());
        // The refresh below would prove nothing if it overtook the sign-out request, so the test
        // waits until the server has counted it.
        QTRY_COMPARE(m_server.requestCount(QStringLiteral("/api/v1/auth/logout")), 1);
        QVERIFY(
            authRejected([&] { AwaitTask::run(service->refresh(refreshToken)); }, QStringLiteral("refresh_rejected")));
    }

    // Sign-out while a renewal runs must not bring the session back.
    void logoutDuringRefresh()
    {
        auto c = signedInClient();
        m_server.delay(QStringLiteral("/api/v1/auth/refresh"), 300, 1);
        // The token is past its expiry, so the pull has to wait for the renewal that the server
        // holds for 300 ms.
        c->expireIn(-1);
        QCoro::Task<void> pull = (*c)->pullMe();
        // Runs the event loop long enough to send the refresh but not long enough for its answer:
        // 50 ms against 300 ms.
        QTest::qWait(50);
        AwaitTask::run((*c)->logout());
        // The late answer brings valid new tokens. They belong to a session that has ended and
        // must be neither kept nor stored.
        AwaitTask::run(std::move(pull));
        QVERIFY(!(*c)->signedIn());
        QCOMPARE(c->secureSessionKeys(), QStringList());
        QVERIFY(!(*c)->me());
    }

    // ---- Base URL ----

    void baseUrlRule_data()
    {
        QTest::addColumn<QString>("stored"); // "-": none stored
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("inUse"); // "-": none
        // The spaces around the built-in address show that it is trimmed before use.
        QTest::addRow("built-in wins over stored") << "http://old.example/api"
                                                   << " http://new.example/api "
                                                   << "http://new.example/api";
        QTest::addRow("built-in when nothing stored") << "-"
                                                      << "http://new.example/api"
                                                      << "http://new.example/api";
        QTest::addRow("stored when no built-in") << "http://old.example/api"
                                                 << ""
                                                 << "http://old.example/api";
        QTest::addRow("nothing at all") << "-"
                                        << ""
                                        << "-";
    }

    void baseUrlRule()
    {
        QFETCH(QString, stored);
        QFETCH(QString, builtIn);
        QFETCH(QString, inUse);
        Client c(builtIn, m_bridge);
        if (stored != QLatin1String("-"))
            c.preferences.setString(AccountProvider::ServerUrlKey, stored);
        c.load();
        QCOMPARE(c->serverUrl(), inUse == QLatin1String("-") ? std::nullopt : std::optional<QString>(inUse));
        QCOMPARE(c->hasService(), inUse != QLatin1String("-"));
        if (c->hasService())
            QCOMPARE(c->service()->baseUrl(), inUse);
        // The address in use is also the one stored. In the first row the old stored value is
        // therefore overwritten by the trimmed built-in one.
        if (inUse != QLatin1String("-"))
            QCOMPARE(c.preferences.string(AccountProvider::ServerUrlKey), std::optional<QString>(inUse));
    }

    void webOrigin_data()
    {
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("origin");
        // Only a closing /api is cut off; any other path, as in the next row, stays part of the
        // origin.
        QTest::addRow("ends in /api") << "https://halvex.example/api"
                                      << "-"
                                      << "https://halvex.example";
        QTest::addRow("other path") << "https://halvex.example/v2"
                                    << "-"
                                    << "https://halvex.example/v2";
        QTest::addRow("stored URL") << ""
                                    << "http://127.0.0.1:9/api"
                                    << "http://127.0.0.1:9";
    }

    void webOrigin()
    {
        QFETCH(QString, builtIn);
        QFETCH(QString, stored);
        QFETCH(QString, origin);
        Client c(builtIn, m_bridge);
        if (stored != QLatin1String("-"))
            c.preferences.setString(AccountProvider::ServerUrlKey, stored);
        c.load();
        QCOMPARE(c->webOrigin(), origin);
    }

    // Another server means another account: the session ends first.
    void switchingServers()
    {
        auto c = signedInClient();
        QSignalSpy changed(c->provider.get(), &AccountProvider::changed);
        // The same address with spaces around it is no change after trimming: no signal, and the
        // session stays.
        AwaitTask::run((*c)->setServerUrl(QStringLiteral("  ") + m_server.apiBaseUrl() + QStringLiteral(" ")));
        QCOMPARE(changed.count(), 0);
        QVERIFY((*c)->signedIn());

        // Keeping the old service alive also makes the pointer comparison below sound, because a
        // new object cannot take its address.
        std::shared_ptr<AccountService> before = (*c)->service();
        // No server has to answer at this address; the switch itself ends the session and replaces
        // the service.
        AwaitTask::run((*c)->setServerUrl(QStringLiteral(" http://127.0.0.1:9/api ")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!(*c)->signedIn());
        QCOMPARE((*c)->serverUrl(), std::optional<QString>(QStringLiteral("http://127.0.0.1:9/api")));
        QCOMPARE(c->preferences.string(AccountProvider::ServerUrlKey), (*c)->serverUrl());
        QVERIFY((*c)->service() != before);
        QCOMPARE(c->secureSessionKeys(), QStringList());

        // An empty address takes the service away altogether.
        AwaitTask::run((*c)->setServerUrl(QString()));
        QVERIFY(!(*c)->hasService());
    }

    // ---- Signed-in operations ----

    void webHandoff()
    {
        auto signedOut = client();
        AwaitTask::run((*signedOut)->ensureLocations()); // the catalogue load that loading starts
        m_server.resetCounters();
        try {
            AwaitTask::run((*signedOut)->createWebHandoff(QStringLiteral("/billing")));
            QFAIL("a signed-out hand-off should fail");
        } catch (const ApiException &error) {
            // The holder raises this error itself, with the status a server would use. The request
            // total of 0 below shows that nothing was sent.
            QCOMPARE(error.message(), QStringLiteral("not_authenticated"));
            QCOMPARE(error.statusCode(), 401);
        }
        QCOMPARE(m_server.totalRequests(), 0);

        auto c = signedInClient();
        const WebHandoff handoff = AwaitTask::run((*c)->createWebHandoff(QStringLiteral("/billing")));
        QVERIFY(handoff.handoffUrl.isValid());
        // The page to open must lie on the same server that issued the hand-off.
        QVERIFY(handoff.handoffUrl.toString().startsWith(m_server.origin()));
    }

    // Attaching and detaching methods, with the server's last-method rule.
    void signInMethods()
    {
        auto c = client();
        // Such an account starts with the passphrase as its only way to sign in, which is what the
        // first detach needs to be refused.
        QVERIFY(AwaitTask::run((*c)->passphraseSignup(QStringLiteral("en"))));
        AccountProvider &account = **c;
        try {
            AwaitTask::run(account.detachPassphrase());
            QFAIL("detaching the only method should fail");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), QStringLiteral("last_auth_method"));
            QCOMPARE(error.statusCode(), 409);
        }
        QVERIFY(account.me()->hasPassphrase);

        const QString email = newEmail();
        AwaitTask::run(account.attachEmail(email, Password));
        // The profile is read right after each call, so a change must have reached it by the time
        // the task ends.
        QVERIFY(account.me()->hasPassword);
        QCOMPARE(account.me()->email, email);

        AwaitTask::run(account.detachPassphrase());
        QVERIFY(!account.me()->hasPassphrase);
        // The old passphrase is gone, so attaching gives a new one, and the return value is where
        // the caller gets it.
        const QString passphrase = AwaitTask::run(account.attachPassphrase());
        QCOMPARE(passphrase.split(u' ').size(), 5);
        QVERIFY(account.me()->hasPassphrase);

        auto other = signedInClient();
        try {
            // Another account tries the same address in capitals, which still counts as taken.
            AwaitTask::run((*other)->attachEmail(email.toUpper(), Password));
            QFAIL("a taken e-mail should be refused");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), QStringLiteral("email_taken"));
            QCOMPARE(error.statusCode(), 409);
        }

        // Allowed because the passphrase was attached again above. Without it the e-mail would be
        // the last method.
        AwaitTask::run(account.detachEmail());
        QVERIFY(!account.me()->hasPassword);
    }

    // With a server but no session the call ends in an AuthException, whereas serverUrlMissing
    // expects a StateException from the same method.
    void signedOutMethodsNeedSession()
    {
        auto c = client();
        QVERIFY(authRejected([&] { AwaitTask::run((*c)->attachPassphrase()); }, QStringLiteral("not_logged_in")));
    }
};

// Runs with a core application and no display, which still supplies the event loop that the
// network calls and signals need.
QTEST_GUILESS_MAIN(TestAccountProvider)
#include "tst_account_provider.moc"
