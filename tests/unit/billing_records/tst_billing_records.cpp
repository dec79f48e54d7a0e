// SPDX-License-Identifier: MIT
// The billing records as the server sends them: which subscription is
// chosen, the defaults of absent keys, and the answers that must fail
// whole (a wrong JSON type, a required date that does not parse).
#include "services/account/ResponseFormatException.h"
#include "services/account/ResponseTypeException.h"
#include "services/billing/PaymentRecord.h"
#include "services/billing/PromoRedemption.h"
#include "services/billing/ReferralsInfo.h"
#include "services/billing/SubscriptionInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

namespace {

// Builds small JSON answers and checks what the billing readers make of them: either a record with
// the right values and defaults, or one particular kind of exception. The choice of a
// subscription, the bad answers and the promo cases are tables: Qt Test calls the function ending
// in _data first, then runs the slot of the same name once for each row. The failure tables name
// the expected exception as text, and failureOf turns what a reader throws into the same text, so
// one slot can cover several kinds of failure. The tests share no state, so they can run singly or
// in another order.
QJsonObject object(const char *text)
{
    // Text that doesn't parse gives a null document and so an empty object. A typing slip in a
    // test's JSON therefore shows up as absent keys, not as a parse error.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// One subscription entry; the start and end are days into 2026.
QJsonObject subscription(const QString &id, const QString &status, int startDay, int endDay = 300)
{
    // Day 0 is 1 January, so a startDay of 50 gives 2026-02-20T00:00:00Z and the default endDay of
    // 300 gives 2026-10-28T00:00:00Z. Dates in UTC keep the tests independent of the machine's
    // time zone.
    const QDate base(2026, 1, 1);
    // The plan code is derived from the id because the tests recognise the chosen entry by its
    // planCode. Changing the "plan-" prefix here means changing the comparison in
    // choosesByStatusRankThenNewestStart too.
    return QJsonObject{{"id", id},
                       {"plan_code", "plan-" + id},
                       {"status", status},
                       {"start_at", QDateTime(base.addDays(startDay), QTime(0, 0), Qt::UTC).toString(Qt::ISODate)},
                       {"end_at", QDateTime(base.addDays(endDay), QTime(0, 0), Qt::UTC).toString(Qt::ISODate)}};
}

// Which exception a reader throws: "type", "format", "other" or "" (none).
QString failureOf(const std::function<void()> &read)
{
    // Handlers are tried from top to bottom, so an exception that matched more than one of them
    // would be named by the first. The catch-all has to stay last.
    try {
        read();
    } catch (const ResponseTypeException &) {
        return QStringLiteral("type");
    } catch (const ResponseFormatException &) {
        return QStringLiteral("format");
    } catch (...) {
        return QStringLiteral("other");
    }
    // Reached only when read() returns normally. What it returned is dropped, so a test that also
    // wants the record has to read again.
    return {};
}

} // namespace

class TestBillingRecords : public QObject {
    Q_OBJECT

private slots:
    void choosesByStatusRankThenNewestStart_data()
    {
        // The column names must match the QFETCH names in the slot, and the type of each streamed
        // value must match its column.
        QTest::addColumn<QJsonValue>("list");
        QTest::addColumn<QString>("chosen"); // "" for none

        // Rank is compared before the date: "active" has rank 0 and "expired" rank 4, so the start
        // on day 10 wins over the one on day 50.
        QTest::addRow("active starting earlier beats expired starting later")
            << QJsonValue(QJsonArray{subscription("old-expired", "expired", 50), subscription("a", "active", 10)})
            << "a";
        QTest::addRow("two active: the later start wins")
            << QJsonValue(QJsonArray{subscription("early", "active", 1), subscription("late", "active", 20)}) << "late";
        // The entries stand in reverse rank order and the worst status has the latest start.
        // Taking the first entry or the newest one would give "x"; only the rank gives "t".
        QTest::addRow("rank order trialing, past_due, cancelled, expired")
            << QJsonValue(QJsonArray{subscription("x", "expired", 9), subscription("c", "cancelled", 8),
                                     subscription("p", "past_due", 7), subscription("t", "trialing", 1)})
            << "t";
        // Rank 99 for an unknown status loses to 4 for "expired", although the unknown entry comes
        // first and starts 29 days later.
        QTest::addRow("an unknown status ranks after expired")
            << QJsonValue(QJsonArray{subscription("u", "paused", 30), subscription("x", "expired", 1)}) << "x";
        // Two different unknown statuses share rank 99, so they tie and the start decides: day 2
        // beats day 1.
        QTest::addRow("two of an unknown status: the later start")
            << QJsonValue(QJsonArray{subscription("u1", "paused", 1), subscription("u2", "on_hold", 2)}) << "u2";
        // A number, a text and a null come before the real entry. They are passed over without an
        // exception, whereas an object with a bad field fails the whole choice, as
        // badAnswersFailWhole checks.
        QTest::addRow("entries that are not objects are skipped")
            << QJsonValue(QJsonArray{1, "active", QJsonValue(), subscription("only", "cancelled", 3)}) << "only";
        QTest::addRow("empty list") << QJsonValue(QJsonArray()) << "";
        QTest::addRow("no objects at all") << QJsonValue(QJsonArray{1, 2}) << "";
        // An object in place of the list means no subscription, not a failure.
        // PaymentRecord::listFromJson is stricter and reports "type" for the same mistake.
        QTest::addRow("not a list") << QJsonValue(QJsonObject{{"id", "x"}}) << "";
        QTest::addRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    }

    void choosesByStatusRankThenNewestStart()
    {
        QFETCH(QJsonValue, list);
        QFETCH(QString, chosen);
        QJsonObject answer;
        // An undefined value marks the row in which the key is missing, so nothing is inserted and
        // choose() gets an empty object.
        if (!list.isUndefined())
            answer.insert("subscriptions", list);
        const std::optional<SubscriptionInfo> result = SubscriptionInfo::choose(answer);
        // QCOMPARE leaves the slot on a mismatch, so a missing or an unexpected choice is reported
        // here, before the plan code is looked at.
        QCOMPARE(result.has_value(), !chosen.isEmpty());
        if (result)
            QCOMPARE(result->planCode, "plan-" + chosen);
    }

    void statusRanks()
    {
        // A lower rank is preferred. The numbers are fixed here one by one, while the table above
        // checks only their effect on the choice.
        QCOMPARE(SubscriptionInfo::statusRank("active"), 0);
        QCOMPARE(SubscriptionInfo::statusRank("trialing"), 1);
        QCOMPARE(SubscriptionInfo::statusRank("past_due"), 2);
        QCOMPARE(SubscriptionInfo::statusRank("cancelled"), 3);
        QCOMPARE(SubscriptionInfo::statusRank("expired"), 4);
        // The match is case-sensitive: "ACTIVE" isn't taken for "active" but gets the rank of an
        // unknown status.
        QCOMPARE(SubscriptionInfo::statusRank("ACTIVE"), 99);
        QCOMPARE(SubscriptionInfo::statusRank(""), 99);
    }

    void subscriptionFieldsAndDefaults()
    {
        // The two dates differ in form on purpose of the check: end_at carries milliseconds and
        // start_at doesn't, and both must parse.
        const SubscriptionInfo full = SubscriptionInfo::fromJson(object(
            R"({"id":"s","provider":"card","plan_code":"pro","status":"active","start_at":"2026-01-01T00:00:00Z",
                "end_at":"2026-02-01T00:00:00.000Z","auto_renew":true,"cycle_months":12.9,
                "cancelled_at":"2026-01-15T10:00:00Z"})"));
        QCOMPARE(full.planCode, QStringLiteral("pro"));
        QCOMPARE(full.status, QStringLiteral("active"));
        QCOMPARE(full.startAt.toUTC(), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(full.endAt.toUTC(), QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
        QVERIFY(full.autoRenew);
        // A fractional count is cut, not rounded: 12.9 gives 12, not 13.
        QCOMPARE(full.cycleMonths, 12);
        QVERIFY(full.cancelled());
        // cancelledAt is optional. The QVERIFY above leaves the test if there is no date, so the
        // dereference is reached only with a value.
        QCOMPARE(full.cancelledAt->toUTC(), QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));

        // Null and absent keys are mixed here. The plan code, status and cancellation are null,
        // while auto_renew and cycle_months are left out; each must give its default, such as one
        // month for the cycle.
        const SubscriptionInfo bare = SubscriptionInfo::fromJson(object(
            R"({"id":"s","plan_code":null,"status":null,"start_at":"2026-01-01T00:00:00Z",
                "end_at":"2026-02-01T00:00:00Z","cancelled_at":null})"));
        QCOMPARE(bare.planCode, QString());
        QCOMPARE(bare.status, QStringLiteral("unknown"));
        QVERIFY(!bare.autoRenew);
        QCOMPARE(bare.cycleMonths, 1);
        QVERIFY(!bare.cancelled());
    }

    // A whole answer fails on one bad entry: the caller then shows none.
    void badAnswersFailWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        // Valid dates shared by the rows whose fault lies elsewhere. Without them a row would fail
        // for its missing dates and prove nothing about the field it names.
        const QByteArray dates = R"("start_at":"2026-01-01T00:00:00Z","end_at":"2026-02-01T00:00:00Z")";
        QTest::addRow("subscription without id") << QByteArray("{" + dates + "}") << "type";
        QTest::addRow("subscription id a number") << QByteArray(R"({"id":7,)" + dates + "}") << "type";
        // A required date that is missing counts as "type", while one that is a text but not a
        // date, as in the next row, counts as "format".
        QTest::addRow("subscription without end")
            << QByteArray(R"({"id":"s","start_at":"2026-01-01T00:00:00Z"})") << "type";
        QTest::addRow("subscription end not a date") << QByteArray(R"({"id":"s","start_at":"2026-01-01T00:00:00Z",
                                                                      "end_at":"next week"})")
                                                     << "format";
        QTest::addRow("subscription auto_renew a text")
            << QByteArray(R"({"id":"s","auto_renew":"yes",)" + dates + "}") << "type";
        QTest::addRow("subscription cycle a text")
            << QByteArray(R"({"id":"s","cycle_months":"1",)" + dates + "}") << "type";
        // Optional doesn't mean lenient: cancelled_at may be null, but a text that is no date
        // still fails the entry.
        QTest::addRow("subscription cancelled_at not a date")
            << QByteArray(R"({"id":"s","cancelled_at":"soon",)" + dates + "}") << "format";
        QTest::addRow("subscription provider a number")
            << QByteArray(R"({"id":"s","provider":1,)" + dates + "}") << "type";
    }

    void badAnswersFailWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        const QJsonObject entry = QJsonDocument::fromJson(json).object();
        // The record is dropped, as only the exception matters here.
        QCOMPARE(failureOf([&] { SubscriptionInfo::fromJson(entry); }), failure);
        // In a list, the one bad entry fails the choice as well.
        const QJsonObject answer{{"subscriptions", QJsonArray{subscription("good", "active", 1), entry}}};
        QCOMPARE(failureOf([&] { SubscriptionInfo::choose(answer); }), failure);
    }

    void paymentsInServerOrder()
    {
        // The March payment comes before the January one, and the list must keep that order. The
        // second entry has only an id and a creation date, the two keys a payment can't do
        // without.
        const QList<PaymentRecord> payments = PaymentRecord::listFromJson(object(
            R"({"payments":[
                {"id":"p2","subscription_id":"s","provider":"card","amount_cents":1999.7,"currency":"usd",
                 "status":"succeeded","created_at":"2026-03-01T00:00:00Z"},
                {"id":"p1","created_at":"2026-01-01T00:00:00Z"}]})"));
        QCOMPARE(payments.size(), 2);
        QCOMPARE(payments[0].provider, QStringLiteral("card"));
        // Cents are cut to a whole number as well: 1999.7 gives 1999, not 2000.
        QCOMPARE(payments[0].amountCents, 1999);
        QCOMPARE(payments[0].currency, QStringLiteral("usd"));
        QCOMPARE(payments[0].status, QStringLiteral("succeeded"));
        QCOMPARE(payments[1].provider, QString());
        QCOMPARE(payments[1].amountCents, 0);
        // An absent payment status stays empty, unlike a subscription's null status, which becomes
        // "unknown".
        QCOMPARE(payments[1].status, QString());
        QVERIFY(payments[1].createdAt < payments[0].createdAt);
        // No "payments" key means no payments, but a key holding something other than a list
        // fails, as the last row of badPaymentsFail_data shows.
        QVERIFY(PaymentRecord::listFromJson(QJsonObject()).isEmpty());
    }

    void badPaymentsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addRow("no id") << QByteArray(R"({"payments":[{"created_at":"2026-01-01T00:00:00Z"}]})") << "type";
        QTest::addRow("no date") << QByteArray(R"({"payments":[{"id":"p"}]})") << "type";
        QTest::addRow("date not a date") << QByteArray(R"({"payments":[{"id":"p","created_at":"yesterday"}]})")
                                         << "format";
        QTest::addRow("amount a text") << QByteArray(R"({"payments":[{"id":"p","amount_cents":"10",
                                                          "created_at":"2026-01-01T00:00:00Z"}]})")
                                       << "type";
        QTest::addRow("payments not a list") << QByteArray(R"({"payments":{"id":"p"}})") << "type";
    }

    void badPaymentsFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        const QJsonObject answer = QJsonDocument::fromJson(json).object();
        QCOMPARE(failureOf([&] { PaymentRecord::listFromJson(answer); }), failure);
    }

    void referralsWithInvitedUsers()
    {
        // Of the four entries in "invited", the text and the number are skipped, which leaves two.
        // The last one has no e-mail and an unreadable date, yet it is kept.
        const ReferralsInfo info = ReferralsInfo::fromJson(object(
            R"({"referral_code":"ABC","invited_count":3.9,"pending_rewards":1,"granted_rewards":2,
                "invited":[{"email":"a@example.com","email_verified":true,"created_at":"2026-01-02T03:04:05Z",
                            "reward_status":"granted","reward_amount":7},
                           "skipped", 5,
                           {"created_at":"not a date"}]})"));
        QCOMPARE(info.referralCode, QStringLiteral("ABC"));
        QCOMPARE(info.invitedCount, 3);
        QCOMPARE(info.pendingRewards, 1);
        QCOMPARE(info.grantedRewards, 2);
        QCOMPARE(info.invited.size(), 2);
        QCOMPARE(info.invited[0].email, QStringLiteral("a@example.com"));
        QCOMPARE(info.invited[0].createdAt->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(info.invited[0].rewardStatus, QStringLiteral("granted"));
        QCOMPARE(info.invited[0].rewardAmount, 7);
        // A registration date that is no date is unknown, not a failure.
        QVERIFY(!info.invited[1].createdAt);
        QCOMPARE(info.invited[1].email, QString());
        QCOMPARE(info.invited[1].rewardStatus, QString());

        const ReferralsInfo empty = ReferralsInfo::fromJson(QJsonObject());
        QCOMPARE(empty.referralCode, QString());
        QVERIFY(empty.invited.isEmpty());
        QCOMPARE(empty.invitedCount, 0);
    }

    void badReferralsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("code a number") << QByteArray(R"({"referral_code":5})");
        QTest::addRow("invited not a list") << QByteArray(R"({"invited":{"email":"a"}})");
        QTest::addRow("count a text") << QByteArray(R"({"invited_count":"3"})");
        QTest::addRow("invited e-mail a number") << QByteArray(R"({"invited":[{"email":1}]})");
        QTest::addRow("invited verified a text") << QByteArray(R"({"invited":[{"email_verified":"yes"}]})");
        // The JSON type is still checked for the date: a number fails, although a text that is no
        // date is accepted and leaves createdAt unset.
        QTest::addRow("invited date a number") << QByteArray(R"({"invited":[{"created_at":20260101}]})");
    }

    void badReferralsFail()
    {
        QFETCH(QByteArray, json);
        const QJsonObject answer = QJsonDocument::fromJson(json).object();
        // Every row expects "type", so the table needs no failure column.
        QCOMPARE(failureOf([&] { ReferralsInfo::fromJson(answer); }), QStringLiteral("type"));
    }

    void promoRedemption_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("failure");
        QTest::addRow("days") << QByteArray(
            R"({"benefit_days":30,"plan":"pro","benefit_expires_at":"2026-02-01T00:00:00Z"})")
                              << 30 << "";
        // A missing benefit_days gives 0, and a null expiry is accepted.
        QTest::addRow("no days") << QByteArray(R"({"plan":"pro","benefit_expires_at":null})") << 0 << "";
        QTest::addRow("empty expiry") << QByteArray(R"({"benefit_days":7,"benefit_expires_at":""})") << 7 << "";
        // In the failing rows the 0 only fills the column; the slot doesn't compare days when a
        // failure is expected.
        QTest::addRow("days a text") << QByteArray(R"({"benefit_days":"30"})") << 0 << "type";
        QTest::addRow("plan a number") << QByteArray(R"({"plan":1})") << 0 << "type";
        QTest::addRow("expiry not a date") << QByteArray(R"({"benefit_expires_at":"never"})") << 0 << "format";
    }

    void promoRedemption()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, days);
        QFETCH(QString, failure);
        const QJsonObject answer = QJsonDocument::fromJson(json).object();
        QCOMPARE(failureOf([&] { PromoRedemption::fromJson(answer); }), failure);
        // The answer is read a second time for its value. The condition is needed because in a
        // failing row this call would throw out of the slot.
        if (failure.isEmpty())
            QCOMPARE(PromoRedemption::fromJson(answer).benefitDays, days);
    }
};

// The readers need no window system, so a QCoreApplication is enough. The moc include has to
// follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBillingRecords)
#include "tst_billing_records.moc"
