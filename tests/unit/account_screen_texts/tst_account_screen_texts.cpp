// SPDX-License-Identifier: MIT
// Texts the account and support screens derive: the summary of the linked
// sign-in methods, the profile header's name line, what a failed attach or
// detach shows (each in the product's Russian wording and in other
// languages), and the age of a ticket or message.
#include "AppLocalizations.h"
#include "l10n/LanguageTable.h"
#include "screens/account/AccountProfileText.h"
#include "screens/account/SignInMethodError.h"
#include "screens/support/TicketAge.h"
#include "services/account/ApiException.h"
#include "services/account/AuthException.h"
#include "services/account/MeResponse.h"
#include "services/account/StateException.h"

#include <QtTest>

#include <stdexcept>

// Compares the texts shown on the account and support screens word for word, per language, with
// profiles, exceptions and times built by hand. Each test slot reads a table row, calls the free
// function that makes the text and, for the two profile texts, calls the AccountProfileText
// wrapper too, so both routes must agree. Failures travel through the tables as exception
// pointers, which keep their concrete type; the metatype declared here is what lets Qt Test store
// them in a column.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestAccountScreenTexts : public QObject {
    Q_OBJECT

private slots:
    void summariseMethods_data();
    void summariseMethods();
    void nameLine_data();
    void nameLine();
    void methodErrorText_data();
    void methodErrorText();
    void ticketAge_data();
    void ticketAge();
};

// summary and hasMethod are separate columns because they can disagree: a provider without a name
// in the text still counts as a linked method. In the summary the password appears as "email".
void TestAccountScreenTexts::summariseMethods_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("passphrase");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("oauth");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("hasMethod");

    QTest::newRow("none") << "ru" << false << false << QString() << QStringLiteral("Нет привязанных способов входа")
                          << false;
    QTest::newRow("passphrase only") << "ru" << true << false << QString() << QStringLiteral("Привязано: фраза")
                                     << true;
    QTest::newRow("password only") << "ru" << false << true << QString() << QStringLiteral("Привязано: email") << true;
    QTest::newRow("google only") << "ru" << false << false << QStringLiteral("google")
                                 << QStringLiteral("Привязано: Google") << true;
    // The order is fixed as passphrase, email, Google, and does not follow the order in which the
    // methods were linked; the profile holds only flags and a provider name.
    QTest::newRow("all three in order") << "ru" << true << true << QStringLiteral("google")
                                        << QStringLiteral("Привязано: фраза, email, Google") << true;
    // Another provider counts as a method for the section but is not named.
    QTest::newRow("other provider") << "ru" << false << false << QStringLiteral("apple")
                                    << QStringLiteral("Нет привязанных способов входа") << true;
    QTest::newRow("passphrase and other provider")
        << "ru" << true << false << QStringLiteral("apple") << QStringLiteral("Привязано: фраза") << true;
    // Other languages word it in their own table, with their own commas.
    QTest::newRow("english, none") << "en" << false << false << QString() << QStringLiteral("No sign-in methods linked")
                                   << false;
    QTest::newRow("english, all three") << "en" << true << true << QStringLiteral("google")
                                        << QStringLiteral("Linked: passphrase, email, Google") << true;
    QTest::newRow("farsi, all three") << "fa" << true << true << QStringLiteral("google")
                                      << QStringLiteral("متصل: عبارت عبور، ایمیل، Google") << true;
    QTest::newRow("chinese, all three") << "zh" << true << true << QStringLiteral("google")
                                        << QStringLiteral("已绑定：口令、邮箱、Google") << true;
}

void TestAccountScreenTexts::summariseMethods()
{
    QFETCH(QString, language);
    QFETCH(bool, passphrase);
    QFETCH(bool, password);
    QFETCH(QString, oauth);
    QFETCH(QString, summary);
    QFETCH(bool, hasMethod);

    MeResponse me;
    me.accountId = QStringLiteral("acc-1");
    me.hasPassphrase = passphrase;
    me.hasPassword = password;
    me.oauthProvider = oauth;

    // The leading colons are needed because this slot has the same name as the free function. The
    // looked-up localizations are an owned temporary that lives until the end of the statement, so
    // no reference to them may be kept.
    QCOMPARE(::summariseMethods(me, *lookupAppLocalizations(language)), summary);
    QCOMPARE(hasSignInMethod(me), hasMethod);
    // The QML face reads the same profile from a QVariant, in the language
    // QML passes.
    AccountProfileText text;
    // The wrapper takes the language as a tag and finds the texts itself, so this also checks that
    // its lookup matches the one above.
    QCOMPARE(text.summary(QVariant::fromValue(me), language), summary);
    QCOMPARE(text.hasMethod(QVariant::fromValue(me)), hasMethod);
}

void TestAccountScreenTexts::nameLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("line");

    // With both values present the e-mail is shown alone, without the number or any word in front
    // of it.
    QTest::newRow("e-mail wins") << "ru" << QStringLiteral("a@b.test") << QStringLiteral("K7M3-X4YA")
                                 << QStringLiteral("a@b.test");
    QTest::newRow("number without e-mail")
        << "ru" << QString() << QStringLiteral("K7M3-X4YA") << QStringLiteral("Аккаунт K7M3-X4YA");
    // A profile with neither value gives a dash, so the line is never empty.
    QTest::newRow("neither") << "ru" << QString() << QString() << QStringLiteral("—");
    QTest::newRow("english number") << "en" << QString() << QStringLiteral("K7M3-X4YA")
                                    << QStringLiteral("Account K7M3-X4YA");
    QTest::newRow("farsi number") << "fa" << QString() << QStringLiteral("K7M3-X4YA")
                                  << QStringLiteral("حساب K7M3-X4YA");
    // The region is dropped when no table exists for the full tag: "ru-KZ" gets the Russian
    // wording.
    QTest::newRow("regional tag") << "ru-KZ" << QString() << QStringLiteral("K7M3-X4YA")
                                  << QStringLiteral("Аккаунт K7M3-X4YA");
}

void TestAccountScreenTexts::nameLine()
{
    QFETCH(QString, language);
    QFETCH(QString, email);
    QFETCH(QString, number);
    QFETCH(QString, line);

    MeResponse me;
    me.accountId = QStringLiteral("acc-1");
    me.email = email;
    me.accountNumber = number;
    // The table pointer is dereferenced unchecked, so every language used in the rows must resolve
    // to one.
    QCOMPARE(profileNameLine(me, *tableForLanguageTag(language)), line);
    QCOMPARE(AccountProfileText().nameLine(QVariant::fromValue(me), language), line);
}

void TestAccountScreenTexts::methodErrorText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");

    // The exception's message is the bare error code, and the code picks the sentence. Two codes
    // have their own wording here; the others fall through to the general text.
    QTest::newRow("last method") << "ru"
                                 << std::make_exception_ptr(ApiException(QStringLiteral("last_auth_method"), 409))
                                 << QStringLiteral("Это единственный способ входа — сначала привяжите другой");
    QTest::newRow("e-mail taken") << "ru" << std::make_exception_ptr(ApiException(QStringLiteral("email_taken"), 409))
                                  << QStringLiteral("Этот email уже привязан к другому аккаунту");
    // Kept in a variable so that the expected text is built from the same exception. The general
    // text shows its full toString() form, status included, and not just the code.
    const ApiException other(QStringLiteral("weak_password"), 400);
    QTest::newRow("other api error") << "ru" << std::make_exception_ptr(other)
                                     << QStringLiteral("Не удалось выполнить (%1)").arg(other.toString());
    // Only the code is shown; the 401 held by the exception does not appear.
    QTest::newRow("auth") << "ru" << std::make_exception_ptr(AuthException(QStringLiteral("refresh_rejected"), 401))
                          << QStringLiteral("Ошибка авторизации: refresh_rejected");
    // The message is shown as it is, with no sentence around it, unlike the rows before and after.
    QTest::newRow("state") << "ru" << std::make_exception_ptr(StateException(QStringLiteral("server_url_missing")))
                           << QStringLiteral("server_url_missing");
    // Any other standard exception uses the same sentence as an unknown API error, filled with its
    // what() text.
    QTest::newRow("anything else") << "ru" << std::make_exception_ptr(std::runtime_error("boom"))
                                   << QStringLiteral("Не удалось выполнить (boom)");
    QTest::newRow("english last method") << "en"
                                         << std::make_exception_ptr(
                                                ApiException(QStringLiteral("last_auth_method"), 409))
                                         << QStringLiteral("This is your only sign-in method — link another one first");
    QTest::newRow("english auth") << "en"
                                  << std::make_exception_ptr(AuthException(QStringLiteral("refresh_rejected"), 401))
                                  << QStringLiteral("Authorisation error: refresh_rejected");
    // A "%1" in the failure's text is kept as it is, not filled in again.
    QTest::newRow("english anything else") << "en" << std::make_exception_ptr(std::runtime_error("100% %1 boom"))
                                           << QStringLiteral("Couldn't complete it (100% %1 boom)");
}

void TestAccountScreenTexts::methodErrorText()
{
    QFETCH(QString, language);
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    QCOMPARE(signInMethodErrorText(failure, *lookupAppLocalizations(language)), text);
}

void TestAccountScreenTexts::ticketAge_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");

    // Must be the same moment as in ticketAge(), because the 30 day row works out its expected
    // date from it.
    const QDateTime now = QDateTime(QDate(2025, 4, 20), QTime(12, 0), Qt::LocalTime);
    // Negative seconds put the time five minutes ahead of now, as can happen when two clocks
    // disagree. It reads as new and never as a negative age.
    QTest::newRow("future") << qint64(-300) << QStringLiteral("just now");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
    QTest::newRow("60 s") << qint64(60) << QStringLiteral("1m ago");
    // 3599 seconds is one short of an hour. Units are cut and not rounded, so this is 59 minutes,
    // and 3660 seconds in the next row is one hour.
    QTest::newRow("59 min") << qint64(59 * 60 + 59) << QStringLiteral("59m ago");
    QTest::newRow("61 min") << qint64(61 * 60) << QStringLiteral("1h ago");
    QTest::newRow("23 h") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("23h ago");
    QTest::newRow("1 day") << qint64(24 * 3600) << QStringLiteral("1d ago");
    // The extra hour is dropped, and 29 is the last day count shown before the text turns into a
    // date.
    QTest::newRow("29 days") << qint64(29 * 86400 + 3600) << QStringLiteral("29d ago");
    // From exactly 30 days on the date itself is shown, here 2025-03-21. Because now is at noon, a
    // one-hour clock change in between cannot move the result to another day.
    QTest::newRow("30 days") << qint64(30 * 86400)
                             << now.addSecs(-30 * 86400).date().toString(QStringLiteral("yyyy-MM-dd"));
    // 365 days back from 2025-04-20 is 2024-04-20, and the remaining 35 days lead to 2024-03-16.
    QTest::newRow("a year") << qint64(400 * 86400) << QStringLiteral("2024-03-16");
}

void TestAccountScreenTexts::ticketAge()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);

    const QDateTime now = QDateTime(QDate(2025, 4, 20), QTime(12, 0), Qt::LocalTime);
    // Held in a variable because the pointer owns the texts, which must outlive the call below.
    const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(QStringLiteral("en"));
    // The server's times arrive in UTC; the age is taken in local time.
    const QDateTime time = now.addSecs(-secondsAgo).toUTC();
    // now is passed in and not read from the clock, so the edges between units can be hit to the
    // second.
    QCOMPARE(humanDelta(*english, time, now), text);
}

QTEST_GUILESS_MAIN(TestAccountScreenTexts)
#include "tst_account_screen_texts.moc"
