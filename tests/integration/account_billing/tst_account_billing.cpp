// SPDX-License-Identifier: MIT
// The billing capability of the account holder against the account server
// emulator: the subscription it chooses and keeps for the banners, that a
// profile pull refreshes it, the failure rules (fetches that fail look like
// none, promo codes pass their codes on) and nothing sent while signed out.
#include "services/account/ApiException.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"

#include "support/AccountRig.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Drives the account holder's billing calls over real HTTP against an emulator whose data the
// tests set by control requests. Server, bridge and fake core are shared by the whole class, while
// init() builds a new rig and signs up a new address for each test and data row, so billing data
// set for one account does not show up in the next. A test describes the account with
// setBilling(), runs the asynchronous call to its end with AwaitTask, and compares the value or
// the number of requests that the server counted.
const QString SubscriptionPath = QStringLiteral("/api/v1/me/billing/subscription");
const QString PaymentsPath = QStringLiteral("/api/v1/me/billing/payments");
const QString ReferralsPath = QStringLiteral("/api/v1/me/referrals");
const QString PromoPath = QStringLiteral("/api/v1/me/promo/redeem");

// Start and end are day offsets, negative for the past: sub("old", "expired", -10, -1) began ten
// days ago and ended yesterday. Without an end the term has 30 days left.
QJsonObject sub(const QString &plan, const QString &status, double startInDays, double endInDays = 30)
{
    return {{"plan_code", plan}, {"status", status}, {"start_in_days", startInDays}, {"end_in_days", endInDays}};
}

// What a promo redemption ended with: the days, or the failure's code and
// status ("" and 0 for a failure that was no ApiException).
struct PromoOutcome {
    // Turns true only when the redemption returned normally. It tells a code worth no days from a
    // failure, as both leave `days` at 0.
    bool ok = false;
    int days = 0;
    QString code;
    int status = 0;
};

} // namespace

class TestAccountBilling : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    // Built from m_ffi, and members are initialised in the order of declaration, so it has to stay
    // below it.
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;
    // Uses m_server and m_bridge, so it is released in cleanup(), while both are still there.
    std::unique_ptr<AccountRig> m_rig;
    QString m_email;
    // Goes up with each init() and is not reset, so the runs sign up as billing1, billing2 and so
    // on. promoOutcomes() builds its codes from the same number.
    int m_accounts = 0;

    AccountProvider &account() { return *m_rig->account; }

    // Adds the current account to the given fields, so a test names just what it changes; an
    // "account" field passed in would be replaced. The object is taken by value, which leaves the
    // caller's copy as it was.
    void setBilling(QJsonObject changes)
    {
        changes.insert("account", m_email);
        m_server.call("POST", QStringLiteral("/__control/accounts/billing"), changes);
    }

    // Runs the redemption to its end and turns a thrown failure into a value, so that data rows
    // can compare success and failure in the same way. The last handler is empty because the
    // defaults already describe a failure without a code.
    PromoOutcome redeem(const QString &code)
    {
        PromoOutcome outcome;
        try {
            outcome.days = AwaitTask::run(account().redeemPromo(code)).benefitDays;
            outcome.ok = true;
        } catch (const ApiException &error) {
            outcome.code = error.message();
            outcome.status = error.statusCode();
        } catch (const std::exception &) {
        }
        return outcome;
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so a core or
        // server that does not come up is reported once, here.
        QVERIFY(m_core.loaded());
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void init()
    {
        m_server.clearFaults();
        // Reset ahead of the sign-up, so the counters include the requests that the sign-up
        // causes; signedOutSendsNothing() waits for one of them.
        m_server.resetCounters();
        AccountProviderSettings settings;
        // A held answer counts as a network failure after this long.
        settings.headerLimit = std::chrono::milliseconds(800);
        m_rig = std::make_unique<AccountRig>(m_server.apiBaseUrl(), m_bridge, settings);
        m_email = QStringLiteral("billing%1@example.com").arg(++m_accounts);
        m_rig->signUp(m_email);
    }

    void cleanup()
    {
        m_rig.reset();
        m_server.clearFaults();
    }

    void choosesBetweenSeveralSubscriptions_data()
    {
        QTest::addColumn<QJsonArray>("subscriptions");
        QTest::addColumn<QString>("plan"); // "" for none
        // A choice by start date alone would give "old", which began 30 days later than "now".
        QTest::addRow("active started earlier beats expired started later")
            << QJsonArray{sub("old", "expired", -10, -1), sub("now", "active", -40)} << "now";
        // The status is equal here, so the start decides: 5 days ago is later than 40 days ago.
        QTest::addRow("two active: the later start")
            << QJsonArray{sub("first", "active", -40), sub("second", "active", -5)} << "second";
        // "due" has the earliest start of the three, so only its status can make it win.
        QTest::addRow("past due beats cancelled and unknown")
            << QJsonArray{sub("gone", "cancelled", -1), sub("odd", "paused", -1), sub("due", "past_due", -30)} << "due";
        QTest::addRow("none") << QJsonArray() << "";
    }

    void choosesBetweenSeveralSubscriptions()
    {
        QFETCH(QJsonArray, subscriptions);
        QFETCH(QString, plan);
        setBilling({{"subscriptions", subscriptions}});
        const std::optional<SubscriptionInfo> chosen = AwaitTask::run(account().getSubscription());
        // An empty plan in the row means that no subscription is expected, so presence is compared
        // first and the plan code is read only when there is one.
        QCOMPARE(chosen.has_value(), !plan.isEmpty());
        if (chosen)
            QCOMPARE(chosen->planCode, plan);
    }

    // The banners follow a profile pull without a restart; a failed fetch
    // clears what was shown.
    void profilePullRefreshesTheSubscription()
    {
        QVERIFY(!account().subscription());
        setBilling({{"subscriptions", QJsonArray{sub("pro", "active", -1, 5.5)}}});
        // Set up before the pull, so that a signal sent while the pull is still running is counted
        // too.
        QSignalSpy changed(&account(), &AccountProvider::changed);
        AwaitTask::run(account().pullMe());
        // Polled for, because the pull may end before the subscription refresh that it sets off.
        QTRY_VERIFY(account().subscription().has_value());
        QCOMPARE(account().subscription()->planCode, QStringLiteral("pro"));
        QCOMPARE(account().subscriptionValue().value<SubscriptionInfo>().status, QStringLiteral("active"));
        QVERIFY(!changed.isEmpty());

        m_server.forceStatus(SubscriptionPath, 500);
        // The count has to grow beyond this value, which shows that a request met the forced 500
        // before the cleared subscription is checked.
        const int before = m_server.requestCount(SubscriptionPath);
        AwaitTask::run(account().pullMe());
        QTRY_VERIFY(m_server.requestCount(SubscriptionPath) > before);
        QTRY_VERIFY(!account().subscription().has_value());
        QVERIFY(account().subscriptionValue().isNull());
    }

    void signOutForgetsTheSubscription()
    {
        setBilling({{"subscriptions", QJsonArray{sub("pro", "active", -1)}}});
        // The refresh itself is awaited, so the subscription is there when the call ends and needs
        // no polling.
        AwaitTask::run(account().billing().refresh());
        QVERIFY(account().subscription().has_value());
        m_rig->signOut();
        // Checked without a retry: the subscription has to be gone by the time signOut() returns.
        QVERIFY(!account().subscription().has_value());
    }

    // The control data lists the older payment first and the expected list starts with the later
    // one, so the order seen here is the server's and not that of the control data.
    void paymentsInServerOrder()
    {
        setBilling({{"payments",
                     QJsonArray{QJsonObject{{"amount_cents", 1999}, {"created_in_days", -3}},
                                QJsonObject{{"amount_cents", 500}, {"status", "refunded"}, {"created_in_days", -1}}}}});
        const QList<PaymentRecord> payments = AwaitTask::run(account().listPayments());
        QCOMPARE(payments.size(), 2);
        // The emulator sends the newest first.
        QCOMPARE(payments[0].amountCents, 500);
        QCOMPARE(payments[0].status, QStringLiteral("refunded"));
        QCOMPARE(payments[1].amountCents, 1999);
        // The control data gives no currency, so the expected one is a default and not an echo.
        QCOMPARE(payments[1].currency, QStringLiteral("usd"));
    }

    void referralsWithInvitedFriends()
    {
        setBilling({{"referral_code", "FRIEND 1&2"},
                    {"invited", QJsonArray{QJsonObject{{"email", "a@example.com"},
                                                       {"reward_status", "granted"},
                                                       {"reward_amount", 7},
                                                       {"created_in_days", -2}},
                                           QJsonObject{{"reward_status", "pending"}}}}});
        // One of the two invitations is granted and the other pending, which gives the totals 2, 1
        // and 1. The second has neither address nor amount and must still be counted.
        const std::optional<ReferralsInfo> info = AwaitTask::run(account().getReferrals());
        QVERIFY(info.has_value());
        // The space and the ampersand have to come back unchanged.
        QCOMPARE(info->referralCode, QStringLiteral("FRIEND 1&2"));
        QCOMPARE(info->invitedCount, 2);
        QCOMPARE(info->grantedRewards, 1);
        QCOMPARE(info->pendingRewards, 1);
        QCOMPARE(info->invited.size(), 2);
        QCOMPARE(info->invited[0].rewardAmount, 7);
        QVERIFY(info->invited[0].createdAt.has_value());
    }

    // Failures look like nothing to show, whatever went wrong.
    void failedFetchesLookLikeNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("body");
        QTest::addRow("server error") << 500 << QJsonValue();
        QTest::addRow("not found") << 404 << QJsonValue();
        // The same body answers all three paths, so it holds something wrong for each: list
        // entries with nothing but an id, and a number in place of the referral code's text.
        QTest::addRow("wrong shape") << 200
                                     << QJsonValue(QJsonObject{{"subscriptions", QJsonArray{QJsonObject{{"id", 1}}}},
                                                               {"payments", QJsonArray{QJsonObject{{"id", 1}}}},
                                                               {"referral_code", 5}});
        QTest::addRow("not JSON") << 200 << QJsonValue(QStringLiteral("<html>"));
    }

    void failedFetchesLookLikeNone()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, body);
        // The account does have a subscription and a payment, so an empty result for these comes
        // from the forced answer and not from an account with nothing to show.
        setBilling({{"subscriptions", QJsonArray{sub("pro", "active", -1)}},
                    {"payments", QJsonArray{QJsonObject{{"amount_cents", 1}}}}});
        for (const QString &path : {SubscriptionPath, PaymentsPath, ReferralsPath})
            m_server.forceStatus(path, status, -1, body);
        // The sign-up causes a subscription request too, so the counting starts over before the
        // three calls that are checked.
        m_server.resetCounters();
        QVERIFY(!AwaitTask::run(account().getSubscription()).has_value());
        QVERIFY(AwaitTask::run(account().listPayments()).isEmpty());
        QVERIFY(!AwaitTask::run(account().getReferrals()).has_value());
        // One request each: a failure is not retried.
        QCOMPARE(m_server.requestCount(SubscriptionPath), 1);
        QCOMPARE(m_server.requestCount(PaymentsPath), 1);
        QCOMPARE(m_server.requestCount(ReferralsPath), 1);
    }

    void promoOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("promo"); // control body; empty: no such code
        QTest::addColumn<int>("forcedStatus");  // 0: none; -1: the answer is held past the header limit
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addRow("30 days") << QJsonObject{{"benefit_days", 30}} << 0 << true << 30 << "" << 0;
        // Zero days is still a success, which is why the row expects ok to be true.
        QTest::addRow("no days") << QJsonObject{{"benefit_days", 0}} << 0 << true << 0 << "" << 0;
        QTest::addRow("400 checkout only")
            << QJsonObject{{"kind", "checkout_only"}} << 0 << false << 0 << "promo_invalid" << 400;
        QTest::addRow("404 unknown") << QJsonObject() << 0 << false << 0 << "promo_not_found" << 404;
        // "self" stands for the address of the running test's account, which does not exist yet
        // while the rows are built; promoOutcomes() puts it in.
        QTest::addRow("409 already used") << QJsonObject{{"benefit_days", 7}, {"redeemed_by", "self"}} << 0 << false
                                          << 0 << "promo_already_used" << 409;
        QTest::addRow("410 expired") << QJsonObject{{"kind", "expired"}, {"benefit_days", 7}} << 0 << false << 0
                                     << "promo_unavailable" << 410;
        // The promo code is valid, so the forced status alone makes this fail. With no error code
        // that fits, the message is made of the status and the raw body.
        QTest::addRow("500") << QJsonObject{{"benefit_days", 7}} << 500 << false << 0
                             << "HTTP 500: {\"error\":\"forced_status\"}" << 500;
        // An unknown code: the held request, answered after the client gave
        // up, changes nothing.
        QTest::addRow("network failure") << QJsonObject() << -1 << false << 0 << "" << 0;
    }

    void promoOutcomes()
    {
        QFETCH(QJsonObject, promo);
        QFETCH(int, forcedStatus);
        QFETCH(bool, ok);
        QFETCH(int, days);
        QFETCH(QString, code);
        QFETCH(int, status);
        // The number differs from row to row, so a code created for one row is unknown in the
        // next, as the 404 row needs.
        const QString promoCode = QStringLiteral("CODE%1").arg(m_accounts);
        if (!promo.isEmpty()) {
            promo.insert("code", promoCode);
            if (promo.value("redeemed_by") == QJsonValue("self"))
                promo.insert("redeemed_by", QJsonArray{m_email});
            m_server.call("POST", QStringLiteral("/__control/promo-codes"), promo);
        }
        // For -1 the answer is held for 2000 ms, well past the 800 ms header limit set in init(),
        // so the client gives up first.
        if (forcedStatus > 0)
            m_server.forceStatus(PromoPath, forcedStatus);
        else if (forcedStatus < 0)
            m_server.delay(PromoPath, 2000, 1);
        // Codes are created in upper case and redeemed in lower case, so the successful rows show
        // that case does not matter. The last check shows that the client sends the text as it was
        // given.
        const PromoOutcome outcome = redeem(promoCode.toLower());
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.days, days);
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.status, status);
        if (forcedStatus == 0)
            QCOMPARE(m_server.lastBody(PromoPath), QJsonObject({{"code", promoCode.toLower()}}));
    }

    void signedOutSendsNothing()
    {
        // The sign-in's own subscription refresh has reached the server, so
        // nothing of the session can arrive after the counters are reset.
        QTRY_COMPARE(m_server.requestCount(SubscriptionPath), 1);
        m_rig->signOut();
        m_server.resetCounters();
        QVERIFY(!AwaitTask::run(account().getSubscription()).has_value());
        QVERIFY(AwaitTask::run(account().listPayments()).isEmpty());
        QVERIFY(!AwaitTask::run(account().getReferrals()).has_value());
        // An explicit refresh while signed out ends normally, without an exception and without a
        // request.
        AwaitTask::run(account().billing().refresh());
        QVERIFY(!account().subscription().has_value());
        const PromoOutcome outcome = redeem(QStringLiteral("HALVEX30"));
        QVERIFY(!outcome.ok);
        // The 401 is made by the client itself: the loop below finds no request on the promo path.
        QCOMPARE(outcome.code, QStringLiteral("not_authenticated"));
        QCOMPARE(outcome.status, 401);
        for (const QString &path : {SubscriptionPath, PaymentsPath, ReferralsPath, PromoPath})
            QCOMPARE(m_server.requestCount(path), 0);
    }
};

// Runs on a QCoreApplication, as the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestAccountBilling)
#include "tst_account_billing.moc"
