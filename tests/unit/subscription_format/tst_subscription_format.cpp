// SPDX-License-Identifier: MIT
// The rules behind the subscription card, the banners, the payment rows and
// the share link: which colour and chip a subscription gets, when it warns,
// how amounts read and which day counts are shown.
#include "AppLocalizations.h"
#include "screens/subscription/SubscriptionFormat.h"

#include <QUrlQuery>
#include <limits>
#include <QtTest>

using Tone = SubscriptionFormat::Tone;
using BannerState = SubscriptionFormat::BannerState;
using TrialState = SubscriptionFormat::TrialBannerState;

namespace {

// A fixed current time, so day counts and banner states do not depend on when the tests run. The
// rows give offsets in seconds from it.
const QDateTime Now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

} // namespace

// Pins down the SubscriptionFormat functions, which turn status, dates, amounts and codes into
// what the subscription screens show. Most tests are pairs: a _data slot fills a table and the
// slot of the same name fetches each row, calls the function and compares. The functions take the
// current time and the language as arguments, so the tests can fix both. Streamed values must
// match the column types in order, which is why 64-bit columns get explicit qint64 casts.
class TestSubscriptionFormat : public QObject {
    Q_OBJECT

private slots:
    // Three rules meet in this table. A subscription is ending if the cancelled flag is set or the
    // status is cancelled or expired. It warns at 7 days or fewer, but not while it is ending. The
    // tone is Error for the flag, else Warning when it warns, else Primary.
    void statusCard_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<bool>("ending");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("chip");

        QTest::addRow("active, 30 days") << "active" << false << 30 << false << false << Tone::Primary << "ACTIVE";
        QTest::addRow("active, 8 days") << "active" << false << 8 << false << false << Tone::Primary << "ACTIVE";
        // 7 days is the first count that warns; the row above with 8 does not.
        QTest::addRow("active, 7 days warns") << "active" << false << 7 << false << true << Tone::Warning << "ACTIVE";
        QTest::addRow("active, 5 days warns") << "active" << false << 5 << false << true << Tone::Warning << "ACTIVE";
        QTest::addRow("active, past the end warns")
            << "active" << false << -2 << false << true << Tone::Warning << "ACTIVE";
        QTest::addRow("cancelled date, 5 days") << "active" << true << 5 << true << false << Tone::Error << "CANCELLED";
        QTest::addRow("cancelled date, 40 days")
            << "active" << true << 40 << true << false << Tone::Error << "CANCELLED";
        // The status alone gives the same chip as the flag but not the Error tone: that depends on
        // the flag.
        QTest::addRow("status cancelled, 5 days")
            << "cancelled" << false << 5 << true << false << Tone::Primary << "CANCELLED";
        QTest::addRow("expired, 5 days") << "expired" << false << 5 << true << false << Tone::Primary << "EXPIRED";
        // The flag outranks the status, so the chip reads CANCELLED rather than EXPIRED. Being 3
        // days past the end raises no warning, because the subscription is already ending.
        QTest::addRow("expired and cancelled")
            << "expired" << true << -3 << true << false << Tone::Error << "CANCELLED";
        QTest::addRow("trialing, 3 days") << "trialing" << false << 3 << false << true << Tone::Warning << "TRIAL";
        QTest::addRow("past due, 20 days")
            << "past_due" << false << 20 << false << false << Tone::Primary << "PAST DUE";
        // A status without a translation reaches the chip unchanged, in its original lower case.
        QTest::addRow("unknown status shown as it is")
            << "paused" << false << 20 << false << false << Tone::Primary << "paused";
    }

    void statusCard()
    {
        QFETCH(QString, status);
        QFETCH(bool, cancelled);
        QFETCH(int, daysLeft);
        QFETCH(bool, ending);
        QFETCH(bool, warn);
        QFETCH(Tone, tone);
        QFETCH(QString, chip);
        QCOMPARE(SubscriptionFormat::ending(status, cancelled), ending);
        QCOMPARE(SubscriptionFormat::warn(status, cancelled, daysLeft), warn);
        QCOMPARE(SubscriptionFormat::statusTone(status, cancelled, daysLeft), tone);
        QCOMPARE(SubscriptionFormat::statusChipText(status, cancelled, QStringLiteral("en")), chip);
    }

    void chipFollowsTheLanguage()
    {
        QCOMPARE(SubscriptionFormat::statusChipText("active", false, "ru"),
                 lookupAppLocalizations("ru")->subscriptionStatusActive());
        // The comparison above would also hold if the Russian lookup returned the English text, so
        // this one shows that the language changes the chip.
        QVERIFY(SubscriptionFormat::statusChipText("active", false, "ru") != QStringLiteral("ACTIVE"));
    }

    // Whole days are seconds divided by 86400 with the remainder dropped. 5 days and 23 hours is
    // 514800 seconds, which gives 5, not 6.
    void daysLeftCutsTowardZero_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("days");
        QTest::addRow("5 days and 23 hours") << qint64(5 * 86400 + 23 * 3600) << 5;
        QTest::addRow("exactly 8 days") << qint64(8 * 86400) << 8;
        QTest::addRow("one second short of 8") << qint64(8 * 86400 - 1) << 7;
        // Rounding down would give -1 here. Cutting toward zero gives 0, so a count of 0 can lie
        // on either side of the end.
        QTest::addRow("half a day ago") << qint64(-43200) << 0;
        // -302400 / 86400 is -3.5, which is cut to -3, where rounding down would give -4.
        QTest::addRow("three and a half days ago") << qint64(-3 * 86400 - 43200) << -3;
    }

    void daysLeftCutsTowardZero()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, days);
        QCOMPARE(SubscriptionFormat::daysLeft(Now.addSecs(seconds), Now), days);
    }

    void shownDaysAreHeldBetween0And999_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<int>("shown");
        QTest::addRow("-3") << qint64(-3) << 0;
        QTest::addRow("0") << qint64(0) << 0;
        QTest::addRow("5") << qint64(5) << 5;
        QTest::addRow("999") << qint64(999) << 999;
        QTest::addRow("5000") << qint64(5000) << 999;
        // The limit must apply before the value is narrowed to int: the low 32 bits of 2^40 are
        // all zero, so narrowing first would show 0 instead of 999. The parentheses make this a
        // shift rather than two streamed values.
        QTest::addRow("beyond int") << (qint64(1) << 40) << 999;
    }

    void shownDaysAreHeldBetween0And999()
    {
        QFETCH(qint64, days);
        QFETCH(int, shown);
        QCOMPARE(SubscriptionFormat::shownDays(days), shown);
    }

    // Amounts are counted in hundredths and printed with two decimals, then a space and the
    // currency in upper case. Succeeded, refunded and failed each have their own tone and icon;
    // other statuses, the empty one included, look like a pending payment.
    void payments_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QString>("icon");
        QTest::addRow("1999 usd succeeded") << qint64(1999) << "usd"
                                            << "succeeded"
                                            << "19.99 USD" << Tone::Primary << "check";
        // The hundredths are padded to two digits: 5 becomes 0.05, not 0.5.
        QTest::addRow("5 eur refunded") << qint64(5) << "eur"
                                        << "refunded"
                                        << "0.05 EUR" << Tone::Warning << "replay";
        QTest::addRow("100 rub failed") << qint64(100) << "RUB"
                                        << "failed"
                                        << "1.00 RUB" << Tone::Error << "cancel";
        // The space stays even when there is no currency to follow it.
        QTest::addRow("0, no currency, pending") << qint64(0) << ""
                                                 << "pending"
                                                 << "0.00 " << Tone::Muted << "hourglass";
        QTest::addRow("negative") << qint64(-250) << "usd"
                                  << ""
                                  << "-2.50 USD" << Tone::Muted << "hourglass";
        // This is 2^53 + 1, the first whole number a double cannot hold. Going through floating
        // point would end in .92 instead of .93, so the amount needs integer arithmetic.
        QTest::addRow("beyond double precision") << qint64(9007199254740993) << "usd"
                                                 << "succeeded"
                                                 << "90071992547409.93 USD" << Tone::Primary << "check";
        // This value has no positive counterpart in 64 bits, so negating it to print the sign
        // separately would overflow.
        QTest::addRow("the lowest 64-bit value") << std::numeric_limits<qint64>::min() << "usd"
                                                 << "succeeded"
                                                 << "-92233720368547758.08 USD" << Tone::Primary << "check";
    }

    void payments()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, currency);
        QFETCH(QString, status);
        QFETCH(QString, amount);
        QFETCH(Tone, tone);
        QFETCH(QString, icon);
        QCOMPARE(SubscriptionFormat::paymentAmount(cents, currency), amount);
        QCOMPARE(SubscriptionFormat::paymentTone(status), tone);
        QCOMPARE(SubscriptionFormat::paymentIcon(status), icon);
    }

    // The banner is hidden without a subscription. Otherwise an expired status or an end in the
    // past gives Expired, and a near end gives EndingSoon.
    void subscriptionBanner_data()
    {
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("endInSeconds");
        QTest::addColumn<BannerState>("state");
        QTest::addRow("none") << false << "" << qint64(86400) << BannerState::BannerHidden;
        QTest::addRow("8 days: hidden") << true << "active" << qint64(8 * 86400 + 60) << BannerState::BannerHidden;
        QTest::addRow("5 days: ending soon") << true << "active" << qint64(5 * 86400 + 60) << BannerState::EndingSoon;
        // Cancelling does not silence this banner, although warn() returns false for the same
        // status on the card.
        QTest::addRow("cancelled, 5 days: ending soon")
            << true << "cancelled" << qint64(5 * 86400) << BannerState::EndingSoon;
        // 3600 seconds is 0 whole days, yet the subscription still runs, so 0 days alone must not
        // count as expired.
        QTest::addRow("an hour left") << true << "active" << qint64(3600) << BannerState::EndingSoon;
        // One second past the end is also 0 whole days after cutting toward zero. Only a
        // comparison of the times themselves separates this row from the one above.
        QTest::addRow("a second past the end") << true << "active" << qint64(-1) << BannerState::Expired;
        // The status decides even with 30 days still ahead.
        QTest::addRow("status expired, end ahead") << true << "expired" << qint64(30 * 86400) << BannerState::Expired;
    }

    void subscriptionBanner()
    {
        QFETCH(bool, has);
        QFETCH(QString, status);
        QFETCH(qint64, endInSeconds);
        QFETCH(BannerState, state);
        QCOMPARE(SubscriptionFormat::bannerState(has, status, Now.addSecs(endInSeconds), Now), state);
    }

    // Being signed in with a profile comes first; without either, nothing shows. A trial then
    // shows whether or not there is a subscription, while lapsed access shows only when there is
    // none.
    void trialBanner_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<bool>("trial");
        QTest::addColumn<bool>("lapsed");
        QTest::addColumn<bool>("subscription");
        QTest::addColumn<TrialState>("state");
        QTest::addRow("trial") << true << true << true << false << false << TrialState::Trial;
        QTest::addRow("trial with a subscription") << true << true << true << false << true << TrialState::Trial;
        QTest::addRow("lapsed") << true << true << false << true << false << TrialState::AccessInactive;
        QTest::addRow("lapsed with a subscription") << true << true << false << true << true << TrialState::TrialHidden;
        QTest::addRow("paid") << true << true << false << false << false << TrialState::TrialHidden;
        // Both the trial and lapsed flags are set, and the missing profile still hides the banner.
        QTest::addRow("no profile") << true << false << true << true << false << TrialState::TrialHidden;
        QTest::addRow("signed out") << false << true << true << false << false << TrialState::TrialHidden;
    }

    void trialBanner()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, profile);
        QFETCH(bool, trial);
        QFETCH(bool, lapsed);
        QFETCH(bool, subscription);
        QFETCH(TrialState, state);
        QCOMPARE(SubscriptionFormat::trialBannerState(signedIn, profile, trial, lapsed, subscription), state);
    }

    // The code is a query component of the link: nothing in it can end the
    // query, start a fragment or add a parameter.
    void shareLinkEncodesTheCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::addRow("plain") << "DEMO7K3M"
                               << "http://127.0.0.1:8787/app/en/sign-up?ref=DEMO7K3M";
        // A space becomes %20 and a plus sign %2B. A plus left as it is would be read as a space
        // by receivers that decode queries as form data.
        QTest::addRow("reserved characters") << "A B&c=d#e/?+"
                                             << "http://127.0.0.1:8787/app/en/sign-up?ref=A%20B%26c%3Dd%23e%2F%3F%2B";
        // Each letter is two bytes in UTF-8 and each byte is escaped, so 6 letters give 12
        // escapes.
        QTest::addRow("non-ASCII") << "ПРИВЕТ"
                                   << "http://127.0.0.1:8787/app/en/sign-up?ref=%D0%9F%D0%A0%D0%98%D0%92%D0%95%D0%A2";
    }

    void shareLinkEncodesTheCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, link);
        const QString made = SubscriptionFormat::shareLink(QStringLiteral("http://127.0.0.1:8787"), "en", code);
        QCOMPARE(made, link);
        // Reading the parameter back must return the whole code. An unescaped & or # would cut it
        // short at that character.
        QCOMPARE(QUrlQuery(QUrl(made)).queryItemValue("ref", QUrl::FullyDecoded), code);
    }

    void dates()
    {
        QCOMPARE(SubscriptionFormat::dateText(QDateTime(QDate(2026, 4, 3), QTime(12, 0), Qt::UTC)),
                 QStringLiteral("2026-04-03"));
        // An invalid date gives empty text, and the last check of this test asks the same of the
        // short form.
        QCOMPARE(SubscriptionFormat::dateText(QDateTime()), QString());
        const QDateTime day(QDate(2026, 4, 3), QTime(9, 0), Qt::UTC);
        // The locale chooses the layout, so only the day is looked for. Neither the month 4 nor
        // the year 2026 contains a 3, so a match can only come from the day.
        QVERIFY(SubscriptionFormat::shortDateText(day, "en").contains(QLatin1String("3")));
        // Farsi keeps the digits 0 to 9.
        const QString farsi = SubscriptionFormat::shortDateText(day, "fa");
        // A two-digit or four-digit year passes, but native Farsi digits or a year from another
        // calendar would not. The text is printed on failure because the layout is the locale's.
        QVERIFY2(farsi.contains(QLatin1String("2026")) || farsi.contains(QLatin1String("26")), qPrintable(farsi));
        QCOMPARE(SubscriptionFormat::shortDateText(QDateTime(), "en"), QString());
    }

    // The row names are HTTP statuses, but the function sees only the code string and chooses the
    // text from it.
    void promoTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addRow("400") << "promo_invalid"
                             << "This code can't be applied directly — use it at checkout.";
        QTest::addRow("404") << "promo_not_found"
                             << "Code not found.";
        QTest::addRow("409") << "promo_already_used"
                             << "You've already redeemed this code.";
        QTest::addRow("410") << "promo_unavailable"
                             << "This code is no longer available.";
        // Text that matches no known code, like the empty code below, gets the general message, so
        // the raw server reply does not reach the user.
        QTest::addRow("500") << "HTTP 500: {\"error\":\"forced_status\"}"
                             << "Couldn't apply code, try again.";
        QTest::addRow("no code") << ""
                                 << "Couldn't apply code, try again.";
    }

    void promoTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(SubscriptionFormat::promoErrorText(code, "en"), text);
    }

    void promoSuccess()
    {
        // With 0 days the message leaves the count out instead of saying that 0 days were added.
        QCOMPARE(SubscriptionFormat::promoSuccessText(0, "en"), QStringLiteral("Promo applied."));
        QCOMPARE(SubscriptionFormat::promoSuccessText(1, "en"), QStringLiteral("Promo applied — 1 day(s) added."));
        QCOMPARE(SubscriptionFormat::promoSuccessText(30, "en"), QStringLiteral("Promo applied — 30 day(s) added."));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSubscriptionFormat)
#include "tst_subscription_format.moc"
