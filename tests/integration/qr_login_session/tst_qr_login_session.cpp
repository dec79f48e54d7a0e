// SPDX-License-Identifier: MIT
// QrLoginSession against the account server emulator: how a start failure
// is shown, the countdown that expires the code by itself, the server's
// answers (rejected, expired, approved), a new code replacing the old
// one's polling, and the adopted session.
#include "screens/login/QrLoginSession.h"

#include "services/account/AccountProvider.h"
#include "services/account/AccountService.h"
#include "services/account/QrLoginLink.h"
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

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QrLoginTiming Short{30ms, 20ms};
const QString PollPath = QStringLiteral("/api/v1/auth/qr/poll");
const QString StartPath = QStringLiteral("/api/v1/auth/qr/start");

// One client installation with its own stores and account holder.
struct Client {
    Client(const QString &baseUrl, HalvexBridge &bridge) : host(folder.path())
    {
        AccountProviderSettings settings;
        settings.defaultBaseUrl = baseUrl;
        account =
            std::make_unique<AccountProvider>(preferences, secure, bridge, host, AccountProvider::Clock(), settings);
        AwaitTask::run(account->load());
    }

    QTemporaryDir folder;
    MemoryPreferencesStore preferences;
    MemorySecureStore secure;
    StubHostPlatform host;
    std::unique_ptr<AccountProvider> account;
};

} // namespace

class TestQrLoginSession : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestQrLoginSession() : AccountEmulatorFixture(QStringLiteral("qr-approver-")) { }

private:
    std::unique_ptr<Client> client() { return std::make_unique<Client>(m_server.apiBaseUrl(), m_bridge); }

    // A session of the signed-out client, started and shown.
    static void startWaiting(QrLoginSession &session)
    {
        session.restart();
        QTRY_COMPARE(session.state(), QrLoginSession::State::Waiting);
    }

private slots:
    void initTestCase() { startEmulator(); }

    void init() { resetEmulator(); }

    void startShowsTheLinkAndTheTimeLeft()
    {
        auto device = client();
        QrLoginSession session(device->account.get(), Short, {});
        QCOMPARE(session.state(), QrLoginSession::State::Loading);
        startWaiting(session);
        QVERIFY(!session.nonce().isEmpty());
        QCOMPARE(session.link(),
                 QStringLiteral("halvex-login://?n=") + AccountService::encodeComponent(session.nonce()));
        QCOMPARE(parseQrLoginNonce(session.link()), std::optional<QString>(session.nonce()));
        // The emulator's codes live 120 seconds.
        QVERIFY2(session.remainingSeconds() > 100 && session.remainingSeconds() <= 120,
                 qPrintable(QString::number(session.remainingSeconds())));
    }

    void startFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QrLoginSession::State>("state");
        QTest::addRow("404: server without QR sign-in") << 404 << QrLoginSession::State::Unsupported;
        QTest::addRow("429: rate limited") << 429 << QrLoginSession::State::Error;
        QTest::addRow("500") << 500 << QrLoginSession::State::Error;
    }

    void startFailure()
    {
        QFETCH(int, status);
        QFETCH(QrLoginSession::State, state);
        auto device = client();
        m_server.forceStatus(StartPath, status, 1);
        QrLoginSession session(device->account.get(), Short, {});
        session.restart();
        QTRY_COMPARE(session.state(), state);
        QVERIFY(session.link().isEmpty());

        // The button of the error state starts over; the next start succeeds.
        if (state == QrLoginSession::State::Error)
            startWaiting(session);
    }

    void withoutServiceIsAnError()
    {
        QTemporaryDir folder;
        MemoryPreferencesStore preferences;
        MemorySecureStore secure;
        StubHostPlatform host(folder.path());
        AccountProviderSettings settings;
        settings.defaultBaseUrl.clear();
        AccountProvider account(preferences, secure, m_bridge, host, {}, settings);
        AwaitTask::run(account.load());
        QVERIFY(!account.hasService());
        QrLoginSession session(&account, Short, {});
        session.restart();
        QTRY_COMPARE(session.state(), QrLoginSession::State::Error);
    }

    // The countdown passes zero while the server has not been asked yet:
    // the code expires by itself and the time left never goes negative.
    void countdownExpiresTheCodeByItself()
    {
        // The session's clock is moved past the code's lifetime by hand: with
        // a real one-second lifetime a slow answer could arrive already
        // expired and the code was never shown waiting.
        m_server.settings({{"qr_ttl_seconds", 120}});
        auto device = client();
        QDateTime now = QDateTime::currentDateTimeUtc();
        QrLoginSession session(device->account.get(), QrLoginTiming{60s, 20ms}, [&now] { return now; });
        QList<int> shown;
        connect(&session, &QrLoginSession::remainingChanged, this, [&] { shown.append(session.remainingSeconds()); });
        startWaiting(session);
        QVERIFY(session.remainingSeconds() > 60);
        m_server.resetCounters();
        now = now.addSecs(121);
        QTRY_COMPARE(session.state(), QrLoginSession::State::Expired);
        QCOMPARE(m_server.requestCount(PollPath), 0);
        QCOMPARE(session.remainingSeconds(), 0);
        for (int seconds : shown)
            QVERIFY(seconds >= 0);
    }

    // A clock that runs ahead still shows zero, not a negative time.
    void countdownNeverShowsANegativeNumber()
    {
        auto device = client();
        QrLoginSession session(device->account.get(), QrLoginTiming{60s, 20ms},
                               [] { return QDateTime::currentDateTimeUtc().addSecs(3600); });
        session.restart();
        QTRY_COMPARE(session.state(), QrLoginSession::State::Expired);
        QCOMPARE(session.remainingSeconds(), 0);
    }

    void serverAnswerEndsTheAttempt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QrLoginSession::State>("state");
        QTest::addRow("rejected") << "rejected" << QrLoginSession::State::Rejected;
        QTest::addRow("expired on the server") << "expired" << QrLoginSession::State::Expired;
    }

    void serverAnswerEndsTheAttempt()
    {
        QFETCH(QString, answer);
        QFETCH(QrLoginSession::State, state);
        auto device = client();
        QrLoginSession session(device->account.get(), Short, {});
        startWaiting(session);
        if (answer == QLatin1String("rejected"))
            m_server.call("POST", QStringLiteral("/__control/qr/reject"), {{"nonce", session.nonce()}});
        else
            m_server.call("POST", QStringLiteral("/__control/clock"), {{"advance_seconds", 600}});
        QTRY_COMPARE(session.state(), state);

        // Both timers stopped with the attempt.
        m_server.resetCounters();
        QTest::qWait(150);
        QCOMPARE(m_server.requestCount(PollPath), 0);
    }

    // "New QR code": a new nonce, and the old one is no longer polled (its
    // rejection would otherwise end the new attempt).
    void newCodeReplacesTheOldPolling()
    {
        auto device = client();
        QrLoginSession session(device->account.get(), Short, {});
        startWaiting(session);
        const QString first = session.nonce();
        startWaiting(session);
        const QString second = session.nonce();
        QVERIFY(second != first);

        m_server.call("POST", QStringLiteral("/__control/qr/reject"), {{"nonce", first}});
        m_server.resetCounters();
        QTRY_VERIFY(m_server.requestCount(PollPath) >= 5);
        QCOMPARE(session.state(), QrLoginSession::State::Waiting);
        QCOMPARE(session.nonce(), second);
    }

    // Another device approves; failed polls before that are ignored; the
    // approved session becomes this device's.
    void approvalFromAnotherDeviceSignsIn()
    {
        auto approver = client();
        QVERIFY(AwaitTask::run(
            approver->account->registerAccount(newEmail(), QStringLiteral("en"), QStringLiteral("correct horse 1"))));
        auto device = client();
        QrLoginSession session(device->account.get(), Short, {});
        QSignalSpy signedIn(&session, &QrLoginSession::signedIn);
        QList<QrLoginSession::State> states;
        connect(&session, &QrLoginSession::stateChanged, this, [&] {
            if (states.isEmpty() || states.last() != session.state())
                states.append(session.state());
        });
        startWaiting(session);

        m_server.forceStatus(PollPath, 500, 3);
        m_server.resetCounters();
        QTRY_VERIFY(m_server.requestCount(PollPath) >= 4);
        QCOMPARE(session.state(), QrLoginSession::State::Waiting);

        QVERIFY(AwaitTask::run(approver->account->approveQrLogin(QStringLiteral("Windows (via QR)"), session.nonce())));
        QTRY_COMPARE(signedIn.count(), 1);
        QVERIFY(device->account->signedIn());
        QCOMPARE(device->account->me()->email, approver->account->me()->email);
        QCOMPARE(states.mid(states.indexOf(QrLoginSession::State::Waiting)),
                 (QList<QrLoginSession::State>{QrLoginSession::State::Waiting, QrLoginSession::State::Approving}));
    }

    // Leaving the screen stops the polling at once.
    void cancelStopsPolling()
    {
        auto device = client();
        QrLoginSession session(device->account.get(), Short, {});
        startWaiting(session);
        session.cancel();
        QTest::qWait(200); // a poll already sent may still reach the server
        m_server.resetCounters();
        QTest::qWait(150);
        QCOMPARE(m_server.requestCount(PollPath), 0);
    }
};

QTEST_GUILESS_MAIN(TestQrLoginSession)
#include "tst_qr_login_session.moc"
