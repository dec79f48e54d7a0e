// SPDX-License-Identifier: MIT
// AccountSession, the session part of the account holder, against the
// account server emulator: what a renewal does to the session and its
// generation, how concurrent renewals are joined, and that an answer for a
// session replaced or ended meanwhile is not applied.
#include "services/account/AccountSession.h"

#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AccountRig.h"
#include "support/AwaitTask.h"

#include <QTest>

#include <memory>

namespace {

const QString RefreshPath = QStringLiteral("/api/v1/auth/refresh");

} // namespace

class TestAccountSession : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestAccountSession() : AccountEmulatorFixture(QStringLiteral("session")) { }

private:
    std::unique_ptr<AccountRig> signedInRig()
    {
        auto rig = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge);
        rig->signUp(newEmail());
        return rig;
    }

private slots:
    void initTestCase() { startEmulator(); }
    void init() { resetEmulator(); }

    // A renewal rotates the tokens and stores them, but the session stays
    // the same one: stamps taken before it stay current until sign-out.
    void renewalKeepsTheGeneration()
    {
        auto rig = signedInRig();
        AccountSession &session = rig->account->accountSession();
        const Session before = *session.current();
        const Generation::Stamp stamp = session.stamp();

        const Session renewed = AwaitTask::run(session.renew());
        QVERIFY(renewed.refreshToken != before.refreshToken);
        QCOMPARE(*session.current(), renewed);
        QCOMPARE(rig->secure.peek(AccountSession::RefreshTokenKey), renewed.refreshToken);
        QVERIFY(stamp.current());

        rig->signOut();
        QVERIFY(!stamp.current());
    }

    // Renewals asked for while one runs join it; the next one after it is a
    // request of its own.
    void concurrentRenewalsJoin()
    {
        auto rig = signedInRig();
        AccountSession &session = rig->account->accountSession();
        m_server.resetCounters();
        QCoro::Task<Session> first = session.renew();
        QCoro::Task<Session> second = session.renew();
        const Session a = AwaitTask::run(std::move(first));
        const Session b = AwaitTask::run(std::move(second));
        QCOMPARE(a, b);
        QCOMPARE(m_server.requestCount(RefreshPath), 1);

        const Session next = AwaitTask::run(session.renew());
        QVERIFY(next.refreshToken != a.refreshToken);
        QCOMPARE(m_server.requestCount(RefreshPath), 2);
    }

    // A renewal that failed leaves nothing to join: the next caller asks
    // the server again and gets a session.
    void failedRenewalIsNotJoined()
    {
        auto rig = signedInRig();
        AccountSession &session = rig->account->accountSession();
        const Session before = *session.current();
        m_server.resetCounters();
        m_server.forceStatus(RefreshPath, 503, 1);
        bool failed = false;
        try {
            AwaitTask::run(session.renew());
        } catch (const ApiException &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(*session.current(), before);

        const Session renewed = AwaitTask::run(session.renew());
        QVERIFY(renewed.refreshToken != before.refreshToken);
        QCOMPARE(m_server.requestCount(RefreshPath), 2);
    }

    void renewalForAnEndedSession_data()
    {
        QTest::addColumn<bool>("replaced"); // another session adopted, else signed out
        QTest::addRow("replaced by an adopted session") << true;
        QTest::addRow("ended by sign-out") << false;
    }

    // The server holds the renewal's answer until the session it renews has
    // been replaced (or ended); the answer is then refused and the session
    // in place, and what is stored, stay as they are.
    void renewalForAnEndedSession()
    {
        QFETCH(bool, replaced);
        auto rig = signedInRig();
        auto other = signedInRig();
        const Session adopted = *other->account->session();
        AccountSession &session = rig->account->accountSession();
        m_server.resetCounters();
        m_server.delay(RefreshPath, 1000, 1);

        QCoro::Task<Session> renewal = session.renew();
        QTRY_COMPARE(m_server.requestCount(RefreshPath), 1);
        // Both replace or end the session before their first suspension.
        QCoro::Task<bool> adopting = replaced ? rig->account->adoptSession(adopted) : QCoro::Task<bool>();
        QCoro::Task<void> signingOut = replaced ? QCoro::Task<void>() : rig->account->logout();

        QString refusal;
        try {
            AwaitTask::run(std::move(renewal));
        } catch (const AuthException &error) {
            refusal = error.code();
        }
        if (replaced) {
            // The server renewed the old session; the answer is refused here.
            QCOMPARE(refusal, QStringLiteral("not_logged_in"));
            QVERIFY(AwaitTask::run(std::move(adopting)));
            QCOMPARE(session.current(), std::optional<Session>(adopted));
            QCOMPARE(rig->secure.peek(AccountSession::RefreshTokenKey), adopted.refreshToken);
        } else {
            // The sign-out's own request may reach the server first and end
            // the session there, so the server may refuse the renewal too.
            QVERIFY(!refusal.isEmpty());
            AwaitTask::run(std::move(signingOut));
            QVERIFY(!session.current());
            QVERIFY(!rig->secure.has(AccountSession::RefreshTokenKey));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccountSession)
#include "tst_account_session.moc"
