// SPDX-License-Identifier: MIT
// What a user on a trial, on a lapsed account or with a subscription sees:
// the banners of the connect screen and how they follow a profile pull,
// the promo code in the dialog and in the card, the billing pages opened
// (or the link copied when the browser cannot be opened), the status card
// in each of its forms, the payment history and the referral screens. One
// emulator and one signed-in window (the demo account) serve every case;
// each case sets the account's plan through the emulator's test control.
#include "services/host/UserAgent.h"

#include "support/AccountUiDriver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace {

// The emulator's paths as the cases use them: to force or delay an answer, to count requests and
// to read back the last body sent. They have to match what the client requests exactly, or a fault
// set on one of them would hit nothing.
const QString HandoffPath = QStringLiteral("/api/v1/auth/web-handoff");
const QString PromoPath = QStringLiteral("/api/v1/me/promo/redeem");
const QString MePath = QStringLiteral("/api/v1/me");
const QString ReferralsPath = QStringLiteral("/api/v1/me/referrals");

// Dates are in days from now. Callers give the end a half day of margin: with 5.5 the screens show
// 5 whole days, and the time the test itself takes cannot tip the count to 4. The fixed auto_renew
// and cycle_months are what statusCard() later reads as "On" and "3 month(s)".
QJsonObject sub(const QString &plan, const QString &status, double endInDays)
{
    return {{"plan_code", plan},        {"status", status},   {"start_in_days", -10},
            {"end_in_days", endInDays}, {"auto_renew", true}, {"cycle_months", 3}};
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() before each data row and not
// just before each function. Emulator, window and sign-in live on across all of them, so whatever
// a case changes must be undone in init() or set again by the case that depends on it.
class TestSubscriptionScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Qt Test pairs a slot with its rows by the _data suffix alone; renaming one without the other
    // leaves the test without its columns.
    void trialBannerHoldsItsDays_data();
    void trialBannerHoldsItsDays();
    void subscriptionBanner_data();
    void subscriptionBanner();
    void refreshingTheProfileChangesTheBanners();
    void billingPages_data();
    void billingPages();
    void promoCode_data();
    void promoCode();
    void statusCard_data();
    void statusCard();
    void paymentHistory();
    void referralScreenSharesTheLink();
    void referralLoadErrorAndRetry_data();
    void referralLoadErrorAndRetry();
    void referralStats();

private:
    // Taken by value because the account's address is added to the object before it is sent.
    void setBilling(QJsonObject changes);
    // Pulls the profile (and with it the subscription) as a sync would.
    void pullProfile();
    // Goes from wherever the main screen stands to the account screen, clicks the named row there
    // and returns once the named screen is shown and at rest.
    void openAccountRow(const QString &row, const QString &screen);
    QColor color(const QString &name, const char *property = "color") const;
    QColor themeColor(const char *name) const;
    QString text(const QString &name) const { return m_ui->read(name, "text").toString(); }

    // Declared before the driver, which is built on a reference to it: members are destroyed in
    // reverse order, so the server outlives its user.
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    // Numbers the promo codes. The emulator keeps its codes and who redeemed them from case to
    // case, so a code used twice would bring an earlier case's outcome into a later one.
    int m_codes = 0;
};

void TestSubscriptionScreens::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_ui_test"));
    // A held answer counts as a network failure after this long.
    m_ui->rig->accountSettings.headerLimit = std::chrono::milliseconds(1000);
    // Starting and signing in happen once. A failure here makes Qt Test skip the cases, none of
    // which could work without a signed-in window.
    QVERIFY(m_ui->start());
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
}

void TestSubscriptionScreens::cleanupTestCase()
{
    // The window goes while the server and the application object still exist, rather than later
    // with the test object.
    m_ui.reset();
}

// Back to the connect screen with nothing open and the demo's own plan.
void TestSubscriptionScreens::init()
{
    // First of all, because the profile pull at the end of init() would otherwise run into an
    // answer forced or delayed by the last case.
    m_server.clearFaults();
    // billingPages() turns the browser off and expects exactly one opened address, so both the
    // switch and the record start fresh.
    m_ui->rig->host.browserOpens = true;
    m_ui->rig->host.openedUrls.clear();
    // The failing promo cases end with the dialog still open. It is closed here and waited for, so
    // that it does not cover the controls the next case clicks.
    for (QObject *popup : m_ui->rig->window()->findChildren<QObject *>(QStringLiteral("promoDialog")))
        QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("promoDialog")));
    QVERIFY(m_ui->stackSettled());
    QObject *stack = m_ui->item(QStringLiteral("screenStack"));
    QVERIFY(stack);
    // The stack is at rest before it is cleared and again afterwards, so that neither the call nor
    // the lookups below meet a transition under way.
    QMetaObject::invokeMethod(stack, "clear");
    QVERIFY(m_ui->stackSettled());
    // The screens of the last case are gone, not only hidden: a lookup by
    // name must find this case's.
    QTRY_VERIFY(!m_ui->item(QStringLiteral("subscriptionScreen")) && !m_ui->item(QStringLiteral("referralScreen"))
                && !m_ui->item(QStringLiteral("referralStatsScreen")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("railDestination0")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("connectScreen")));
    // The common starting point: a trial with 4 days left, no subscription and no payments. The
    // referral code and the invited list are not reset here, so the referral cases set the ones
    // they check.
    setBilling({{"trial_days", 4}, {"subscriptions", QJsonArray()}, {"payments", QJsonArray()}});
    // The emulator's change reaches the window only through a pull; without it the banners could
    // still show the last case's plan.
    pullProfile();
}

// Changes the account on the emulator only. The app learns of it when the caller pulls the
// profile, or when a screen opened or pulled down afterwards loads its data. Only the keys to be
// changed are given, so calls add up: a case sends lapse_access or payments alone on top of what
// init() set.
void TestSubscriptionScreens::setBilling(QJsonObject changes)
{
    changes.insert("account", AccountUiDriver::DemoEmail);
    m_server.call("POST", QStringLiteral("/__control/accounts/billing"), changes);
}

void TestSubscriptionScreens::pullProfile()
{
    AccountProvider &account = m_ui->account();
    // Both tasks are run to their end, so when this returns the app holds the new profile and the
    // new subscription. Cases that then expect a banner to stay hidden rely on that: a check for
    // "hidden" would also pass before the answer had come.
    AwaitTask::run(account.pullMe());
    // The pull starts the subscription's refresh; this one ends after it.
    AwaitTask::run(account.billing().refresh());
}

void TestSubscriptionScreens::openAccountRow(const QString &row, const QString &screen)
{
    // A case may get here right after the stack was cleared, so the stack has to be at rest before
    // the next screen is opened.
    QVERIFY(m_ui->stackSettled());
    QObject *main = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("mainScreen"));
    QVERIFY(main);
    // The argument goes as a QVariant because that is how an untyped parameter of a QML function
    // is declared to C++; a plain int would not match, and the call would fail at run time. Index
    // 2 is the account screen, as the next wait confirms.
    QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 2));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("accountScreen")));
    QVERIFY(m_ui->clickWhenShown(row));
    QTRY_VERIFY(m_ui->shown(screen));
    QVERIFY(m_ui->stackSettled());
}

QColor TestSubscriptionScreens::color(const QString &name, const char *property) const
{
    // A value that is no colour gives an invalid QColor, which equals none of the theme's real
    // colours, so the comparison fails instead of passing by chance.
    return m_ui->read(name, property).value<QColor>();
}

QColor TestSubscriptionScreens::themeColor(const char *name) const
{
    QQmlEngine &engine = m_ui->rig->app->engine();
    // Asks the window's own engine for the singleton, so the colours compared are those of the
    // theme in force, whichever variant that is. Nothing in the cases has to repeat a colour
    // value.
    QObject *theme = engine.singletonInstance<QObject *>(qmlTypeId("Halvex", 1, 0, "Theme"));
    return theme ? theme->property(name).value<QColor>() : QColor();
}

// The days come from the server's profile; whatever it says, the banner
// shows 0 to 999.
void TestSubscriptionScreens::trialBannerHoldsItsDays_data()
{
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QString>("title");
    QTest::addRow("-3") << -3 << "Trial: 0 day(s) left";
    QTest::addRow("5000") << 5000 << "Trial: 999 day(s) left";
    // A 0 in this column is not a day count but means that no profile is forced. The title then
    // comes from the 4 trial days set in init() and shows the usual path beside the two clamped
    // ones, -3 to 0 and 5000 to 999.
    QTest::addRow("4, as the emulator counts") << 0 << "Trial: 4 day(s) left";
}

void TestSubscriptionScreens::trialBannerHoldsItsDays()
{
    QFETCH(int, daysLeft);
    QFETCH(QString, title);
    if (daysLeft != 0) {
        // The whole profile is forced, so the odd day count reaches the client as it stands. The
        // fault is limited to GET, the method the pull uses.
        m_server.forceStatus(MePath, 200, -1,
                             QJsonObject{{"account_id", "acc_demo"},
                                         {"email", AccountUiDriver::DemoEmail},
                                         {"plan", "free"},
                                         {"is_trial", true},
                                         {"trial_days_left", daysLeft}},
                             QStringLiteral("GET"));
        pullProfile();
    }
    QTRY_VERIFY(m_ui->shown(QStringLiteral("trialBanner")));
    QTRY_COMPARE(text(QStringLiteral("trialBannerTitle")), title);
    QVERIFY(m_ui->shown(QStringLiteral("trialBannerPay")));
    // During a trial, even one with 0 days left, the banner offers payment only. The promo button
    // belongs to the form for inactive access, which refreshingTheProfileChangesTheBanners()
    // checks.
    QVERIFY(!m_ui->shown(QStringLiteral("trialBannerPromo")));
    QVERIFY(!m_ui->shown(QStringLiteral("subscriptionBanner")));
}

void TestSubscriptionScreens::subscriptionBanner_data()
{
    QTest::addColumn<QJsonObject>("subscription");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("title");
    // The rows lie on both sides of the point where the banner appears: hidden at 8.5 days, shown
    // at 5.5. The exact day in between is not pinned by this test.
    QTest::addRow("8 days ahead: hidden") << sub("pro", "active", 8.5) << false << "";
    QTest::addRow("5 days ahead: ending soon") << sub("pro", "active", 5.5) << true << "Subscription ends in 5 day(s)";
    QTest::addRow("cancelled, 2 days ahead") << sub("pro", "cancelled", 2.5) << true << "Subscription ends in 2 day(s)";
    // The status sent is still "active" and only the end lies a day back, so it is the date that
    // makes the banner say expired.
    QTest::addRow("past its end: expired") << sub("pro", "active", -1) << true << "Subscription expired";
}

void TestSubscriptionScreens::subscriptionBanner()
{
    QFETCH(QJsonObject, subscription);
    QFETCH(bool, shown);
    QFETCH(QString, title);
    // A negative trial_days leaves no running trial, so the subscription alone decides what the
    // connect screen shows.
    setBilling({{"trial_days", -1}, {"subscriptions", QJsonArray{subscription}}});
    pullProfile();
    // The hidden row passes at the first look, since init() left no such banner. It still proves
    // something because pullProfile() has already brought the new subscription in.
    QTRY_COMPARE(m_ui->shown(QStringLiteral("subscriptionBanner")), shown);
    if (!shown)
        return;
    QCOMPARE(text(QStringLiteral("subscriptionBannerTitle")), title);
    // The body line belongs to the expired form alone; a subscription about to end has a title and
    // the renew button.
    QCOMPARE(m_ui->shown(QStringLiteral("subscriptionBannerBody")), title == QLatin1String("Subscription expired"));
    QVERIFY(m_ui->shown(QStringLiteral("subscriptionBannerRenew")));
}

// No restart: a profile pull is enough for the banners to change.
void TestSubscriptionScreens::refreshingTheProfileChangesTheBanners()
{
    QTRY_VERIFY(m_ui->shown(QStringLiteral("trialBanner")));
    QVERIFY(!m_ui->shown(QStringLiteral("subscriptionBanner")));

    setBilling({{"trial_days", -1}, {"subscriptions", QJsonArray{sub("pro", "active", 5.5)}}});
    // Only pullMe() is awaited here, not pullProfile(): the subscription's refresh has to follow
    // from the pull by itself. It may end later than the pull, which is why both banner checks
    // wait.
    AwaitTask::run(m_ui->account().pullMe());
    QTRY_VERIFY(m_ui->shown(QStringLiteral("subscriptionBanner")));
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("trialBanner")));
    QCOMPARE(text(QStringLiteral("subscriptionBannerTitle")), QStringLiteral("Subscription ends in 5 day(s)"));

    // Takes access away from an account that had a subscription a moment ago. The subscription
    // banner must go, and the trial banner comes back in its other form, with its own title, body
    // text and promo button.
    setBilling({{"lapse_access", true}});
    AwaitTask::run(m_ui->account().pullMe());
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("subscriptionBanner")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("trialBanner")));
    QCOMPARE(text(QStringLiteral("trialBannerTitle")), QStringLiteral("Access inactive"));
    QCOMPARE(text(QStringLiteral("trialBannerBody")),
             QStringLiteral("Subscribe or enter a promo code to use the VPN."));
    QVERIFY(m_ui->shown(QStringLiteral("trialBannerPromo")));
}

void TestSubscriptionScreens::billingPages_data()
{
    // Each row names the button to click and the page the server should send the user on to. The
    // last two columns set what fails: the opening of the browser or the request for the hand-off
    // link.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("browserOpens");
    QTest::addColumn<bool>("handoffFails");
    QTest::addRow("trial banner, browser opens") << "trialBannerPay"
                                                 << "/app/subscription" << true << false;
    QTest::addRow("trial banner, no browser") << "trialBannerPay"
                                              << "/app/subscription" << false << false;
    QTest::addRow("subscription banner, browser opens") << "subscriptionBannerRenew"
                                                        << "/app/billing" << true << false;
    QTest::addRow("subscription banner, no browser") << "subscriptionBannerRenew"
                                                     << "/app/billing" << false << false;
    QTest::addRow("hand-off refused: the fallback link") << "trialBannerPay"
                                                         << "/app/subscription" << true << true;
    QTest::addRow("status card, no browser") << "subscriptionUpgradeButton"
                                             << "/app/subscription" << false << false;
}

void TestSubscriptionScreens::billingPages()
{
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(bool, browserOpens);
    QFETCH(bool, handoffFails);
    // 3.5 days is near enough to the end for the renew button to appear. The trial banner's rows
    // need no setup, as init() already leaves a running trial.
    if (button == QLatin1String("subscriptionBannerRenew")) {
        setBilling({{"trial_days", -1}, {"subscriptions", QJsonArray{sub("pro", "active", 3.5)}}});
        pullProfile();
    }
    // The trial from init() also gives the status card its upgrade button, so opening the screen
    // is enough.
    if (button == QLatin1String("subscriptionUpgradeButton"))
        openAccountRow(QStringLiteral("accountManageSubscription"), QStringLiteral("subscriptionScreen"));
    if (handoffFails)
        m_server.forceStatus(HandoffPath, 500);
    m_ui->rig->host.browserOpens = browserOpens;
    // Emptied first, so that an empty clipboard after a successful opening shows that nothing was
    // copied, not even by an earlier case.
    QGuiApplication::clipboard()->clear();
    // Earlier cases have made hand-off requests too, so the check is on the difference: one click,
    // one request, and no second try after a 500.
    const int handoffs = m_server.requestCount(HandoffPath);

    QVERIFY(m_ui->clickWhenShown(button));
    // The address is recorded even when the browser refuses, so this holds for every row and shows
    // which link was tried.
    QTRY_COMPARE(m_ui->rig->host.openedUrls.size(), 1);
    QCOMPARE(m_server.requestCount(HandoffPath), handoffs + 1);
    const QUrl opened = m_ui->rig->host.openedUrls.first();
    if (handoffFails) {
        // Without a hand-off link the site's plain address is opened, and the page asked for is
        // lost with it.
        QCOMPARE(opened, QUrl(m_server.origin()));
    } else {
        // The query is left out because it differs from one hand-off to the next. The target page
        // is checked in the request instead, where the client sends it as return_to.
        QCOMPARE(opened.toString(QUrl::RemoveQuery), m_server.origin() + QStringLiteral("/auth/handoff"));
        QCOMPARE(m_server.lastBody(HandoffPath).value("return_to").toString(), path);
    }
    if (browserOpens) {
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        return;
    }
    // The browser refused: the fallback link is on the clipboard, and said so.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), m_server.origin());
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Could not open browser. Link copied: ") + m_server.origin());
}

void TestSubscriptionScreens::promoCode_data()
{
    QTest::addColumn<QString>("where");     // "dialog" or "card"
    QTest::addColumn<QJsonObject>("promo"); // control body; empty: no such code
    QTest::addColumn<int>("forced");        // 0: none; -1: held past the header limit
    QTest::addColumn<QString>("message");   // success text, or the error under the field
    QTest::addColumn<bool>("ok");
    const QString generic = QStringLiteral("Couldn't apply code, try again.");
    // Dialog and card get the same eight outcomes with the same texts. The emulator itself answers
    // 400, 404, 409 and 410 according to the code's setup; the 500 and the network failure are
    // forced on top.
    for (const QString where : {QStringLiteral("dialog"), QStringLiteral("card")}) {
        const QByteArray w = where.toUtf8();
        QTest::addRow("%s: 30 days", w.constData())
            << where << QJsonObject{{"benefit_days", 30}} << 0 << "Promo applied — 30 day(s) added." << true;
        QTest::addRow("%s: no days", w.constData())
            << where << QJsonObject{{"benefit_days", 0}} << 0 << "Promo applied." << true;
        QTest::addRow("%s: 400", w.constData()) << where << QJsonObject{{"kind", "checkout_only"}} << 0
                                                << "This code can't be applied directly — use it at checkout." << false;
        QTest::addRow("%s: 404", w.constData()) << where << QJsonObject() << 0 << "Code not found." << false;
        // The demo account is listed as having redeemed the code beforehand, so its first attempt
        // here already counts as the second.
        QTest::addRow("%s: 409", w.constData())
            << where << QJsonObject{{"benefit_days", 7}, {"redeemed_by", QJsonArray{AccountUiDriver::DemoEmail}}} << 0
            << "You've already redeemed this code." << false;
        QTest::addRow("%s: 410", w.constData())
            << where << QJsonObject{{"kind", "expired"}} << 0 << "This code is no longer available." << false;
        QTest::addRow("%s: 500", w.constData()) << where << QJsonObject{{"benefit_days", 7}} << 500 << generic << false;
        // An unknown code: the held request, answered after the client gave
        // up, changes nothing for the cases after it.
        QTest::addRow("%s: network failure", w.constData()) << where << QJsonObject() << -1 << generic << false;
    }
}

void TestSubscriptionScreens::promoCode()
{
    QFETCH(QString, where);
    QFETCH(QJsonObject, promo);
    QFETCH(int, forced);
    QFETCH(QString, message);
    QFETCH(bool, ok);
    const bool dialog = where == QLatin1String("dialog");
    // Case 1 uses promo1, case 2 promo2 and so on. When the row has no promo object the code is
    // never registered, and the emulator does not know it.
    const QString code = QStringLiteral("promo%1").arg(++m_codes);
    if (!promo.isEmpty()) {
        promo.insert("code", code);
        m_server.call("POST", QStringLiteral("/__control/promo-codes"), promo);
    }
    const QString field = dialog ? QStringLiteral("promoDialogField") : QStringLiteral("promoCardField");
    // The dialog is reached from the banner for inactive access, so access has to lapse first. The
    // card sits on the subscription screen and is there during the trial as well.
    if (dialog) {
        setBilling({{"lapse_access", true}});
        pullProfile();
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("trialBannerPromo")));
        QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("promoDialog")));
    } else {
        openAccountRow(QStringLiteral("accountManageSubscription"), QStringLiteral("subscriptionScreen"));
    }
    // Set only now, after the screens have loaded. A negative value holds the answer for 2500 ms,
    // well beyond the 1000 ms header limit from initTestCase(), so the client gives up first and
    // reports a network failure.
    if (forced > 0)
        m_server.forceStatus(PromoPath, forced);
    else if (forced < 0)
        m_server.delay(PromoPath, 2500, 1);
    const QString submit = dialog ? QStringLiteral("promoDialogApply") : QStringLiteral("promoCardRedeem");
    QTRY_VERIFY(m_ui->shown(submit));
    // Spaces are put around the code on purpose: "  promo1 " is typed and "promo1" must be sent,
    // in the same lower case. The field itself keeps the spaces if the attempt fails.
    QVERIFY(m_ui->write(field, "text", QStringLiteral("  ") + code + QStringLiteral(" ")));
    // Forgets the requests recorded so far: the one checked below is this one.
    m_server.resetCounters();
    QVERIFY(m_ui->click(submit));

    if (!ok) {
        // Busy until the answer: the field is disabled meanwhile.
        QTRY_VERIFY(m_ui->read(field, "enabled").toBool());
        const QString error = dialog ? QStringLiteral("promoDialogError") : QStringLiteral("promoCardError");
        // The wait lasts up to Qt Test's default of five seconds, which leaves room for the
        // one-second limit in the network failure rows.
        QTRY_COMPARE(text(error), message);
        QVERIFY(m_ui->shown(error));
        // The user's code stays for another try.
        QCOMPARE(m_ui->read(field, "text").toString(), QStringLiteral("  ") + code + QStringLiteral(" "));
        if (dialog)
            QVERIFY(m_ui->popupOpen(QStringLiteral("promoDialog")));
        else
            QVERIFY(!m_ui->shown(QStringLiteral("promoCardSuccess")));
        return;
    }
    if (forced == 0)
        QCOMPARE(m_server.lastBody(PromoPath), QJsonObject({{"code", code}}));
    if (dialog) {
        // Success looks different in the two places: the dialog closes and leaves its message to
        // the snackbar, while the card shows it in place and empties its field.
        QTRY_VERIFY(!m_ui->popupOpen(QStringLiteral("promoDialog")));
        QTRY_COMPARE(m_ui->snackbarText(), message);
    } else {
        QTRY_COMPARE(text(QStringLiteral("promoCardSuccess")), message);
        QCOMPARE(m_ui->read(field, "text").toString(), QString());
    }
    // Days granted on a lapsed account: the pull that follows lifts the banner.
    if (dialog && promo.value("benefit_days").toInt() > 0)
        QTRY_VERIFY(!m_ui->shown(QStringLiteral("trialBanner")));
    // The card reloads the screen: the days show as a subscription.
    if (!dialog && promo.value("benefit_days").toInt() > 0)
        QTRY_COMPARE(text(QStringLiteral("subscriptionPlan")), QStringLiteral("PRO"));
}

void TestSubscriptionScreens::statusCard_data()
{
    QTest::addColumn<QJsonObject>("billing");
    QTest::addColumn<QJsonObject>("forcedMe"); // empty: the emulator's own profile
    QTest::addColumn<QString>("title");        // without a subscription
    QTest::addColumn<QString>("chip");         // with one
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("chipTone"); // "primary", "orange" or "error"

    QTest::addRow("trial") << QJsonObject{{"trial_days", 4}} << QJsonObject() << "Free trial"
                           << "" << false << "";
    QTest::addRow("access inactive") << QJsonObject{{"lapse_access", true}} << QJsonObject() << "Access inactive"
                                     << "" << false << "";
    // The forced profile names the plan "pro" but there is neither a trial nor a subscription. The
    // card goes by the missing subscription and says "Free plan".
    QTest::addRow("free plan") << QJsonObject{{"trial_days", -1}}
                               << QJsonObject{{"account_id", "acc_demo"}, {"plan", "pro"}, {"is_trial", false}}
                               << "Free plan"
                               << "" << false << "";
    QTest::addRow("active") << QJsonObject{{"trial_days", -1},
                                           {"subscriptions", QJsonArray{sub("pro", "active", 40.5)}}}
                            << QJsonObject() << ""
                            << "ACTIVE" << false << "primary";
    QTest::addRow("active, 5 days left") << QJsonObject{{"trial_days", -1},
                                                        {"subscriptions", QJsonArray{sub("pro", "active", 5.5)}}}
                                         << QJsonObject() << ""
                                         << "ACTIVE" << true << "orange";
    QJsonObject cancelled = sub("pro", "active", 5.5);
    // The status sent stays "active"; the cancellation date is what turns the chip to CANCELLED.
    // With the same 5.5 days as the row above there is no warning here, since a cancelled
    // subscription is not going to be renewed by a reminder.
    cancelled.insert("cancelled_in_days", -1);
    QTest::addRow("cancelled, 5 days left")
        << QJsonObject{{"trial_days", -1}, {"subscriptions", QJsonArray{cancelled}}} << QJsonObject() << ""
        << "CANCELLED" << false << "error";
}

void TestSubscriptionScreens::statusCard()
{
    QFETCH(QJsonObject, billing);
    QFETCH(QJsonObject, forcedMe);
    QFETCH(QString, title);
    QFETCH(QString, chip);
    QFETCH(bool, warning);
    QFETCH(QString, chipTone);
    // No profile pull follows: opening the screen loads the data itself, so a forced profile only
    // has to be in place before that.
    setBilling(billing);
    if (!forcedMe.isEmpty())
        m_server.forceStatus(MePath, 200, -1, forcedMe, QStringLiteral("GET"));
    openAccountRow(QStringLiteral("accountManageSubscription"), QStringLiteral("subscriptionScreen"));
    // Loaded: the profile, the subscription and the payments are in.
    QTRY_VERIFY(m_ui->shown(QStringLiteral("subscriptionList")));
    QVERIFY(m_ui->shown(QStringLiteral("subscriptionStatusCard")));
    QVERIFY(!m_ui->shown(QStringLiteral("subscriptionLoading")));

    // A title in the row means an account without a subscription, where the card has an upgrade
    // button and no chip. The other rows go on to the details below.
    if (!title.isEmpty()) {
        QTRY_COMPARE(text(QStringLiteral("subscriptionStatusTitle")), title);
        QVERIFY(!m_ui->shown(QStringLiteral("subscriptionStatusChip")));
        QVERIFY(m_ui->shown(QStringLiteral("subscriptionUpgradeButton")));
        if (title == QLatin1String("Free trial"))
            QCOMPARE(text(QStringLiteral("subscriptionStatusBody")),
                     QStringLiteral("4 day(s) left on your trial. Subscribe to keep access after it ends."));
        return;
    }
    QTRY_COMPARE(text(QStringLiteral("subscriptionStatusChip")), chip);
    QCOMPARE(text(QStringLiteral("subscriptionPlan")), QStringLiteral("PRO"));
    QCOMPARE(text(QStringLiteral("subscriptionAutoRenew")), QStringLiteral("On"));
    QCOMPARE(text(QStringLiteral("subscriptionCycle")), QStringLiteral("3 month(s)"));
    const SubscriptionInfo shown = *m_ui->account().subscription();
    // The expected date is taken from the app's own subscription, in local time. Computing it here
    // from 40.5 or 5.5 days could miss by a day around midnight. The chip seen above guarantees
    // that there is a subscription to read.
    QCOMPARE(text(QStringLiteral("subscriptionEndDate")), shown.endAt.toLocalTime().toString("yyyy-MM-dd"));
    QCOMPARE(m_ui->shown(QStringLiteral("subscriptionExpiringWarning")), warning);
    if (warning)
        QCOMPARE(text(QStringLiteral("subscriptionExpiringWarning")),
                 QStringLiteral("Your subscription ends in 5 day(s). Renew on the website to avoid downtime."));
    // Texts take the tones' text variants (deep enough for the light card).
    const QColor expected = chipTone == QLatin1String("orange")  ? themeColor("warningText")
                            : chipTone == QLatin1String("error") ? themeColor("errorText")
                                                                 : themeColor("primaryText");
    QCOMPARE(color(QStringLiteral("subscriptionStatusChip")), expected);
    // Checks both directions: the end date takes the warning colour when the warning is shown and
    // must not take it otherwise, as in the cancelled row.
    QCOMPARE(color(QStringLiteral("subscriptionEndDate")) == themeColor("warningText"), warning);
    QVERIFY(m_ui->shown(QStringLiteral("manageSubscriptionButton")));
}

void TestSubscriptionScreens::paymentHistory()
{
    openAccountRow(QStringLiteral("accountManageSubscription"), QStringLiteral("subscriptionScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("paymentsEmpty")));
    QCOMPARE(text(QStringLiteral("paymentsEmpty")), QStringLiteral("No payments yet."));

    // Listed newest first, the order in which the rows are expected. The first four differ in
    // status, currency and provider: 1999 cents in "usd" should read "19.99 USD", and each status
    // has its own colour.
    QJsonArray payments{
        QJsonObject{{"amount_cents", 1999}, {"currency", "usd"}, {"status", "succeeded"}, {"created_in_days", -0.1}},
        QJsonObject{{"amount_cents", 500}, {"currency", "eur"}, {"status", "refunded"}, {"created_in_days", -1}},
        QJsonObject{{"amount_cents", 100}, {"status", "failed"}, {"provider", "crypto"}, {"created_in_days", -2}},
        QJsonObject{{"amount_cents", 100}, {"status", "pending"}, {"created_in_days", -3}}};
    // Another 22 payments from 10 to 31 days ago, making 26, more than the screen lists at once.
    for (int older = 0; older < 22; ++older)
        payments.append(QJsonObject{{"amount_cents", 999}, {"created_in_days", -10 - older}});
    setBilling({{"payments", payments}});
    // Pulling the list down loads it again.
    m_ui->pullDown(QStringLiteral("subscriptionList"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("paymentRow0")));
    QVERIFY(!m_ui->shown(QStringLiteral("paymentsEmpty")));
    QCOMPARE(text(QStringLiteral("paymentAmount0")), QStringLiteral("19.99 USD"));
    QCOMPARE(text(QStringLiteral("paymentStatus0")), QStringLiteral("SUCCEEDED"));
    QCOMPARE(color(QStringLiteral("paymentStatus0")), themeColor("primaryText"));
    QCOMPARE(text(QStringLiteral("paymentAmount1")), QStringLiteral("5.00 EUR"));
    QCOMPARE(color(QStringLiteral("paymentStatus1")), themeColor("warningText"));
    QCOMPARE(color(QStringLiteral("paymentStatus2")), themeColor("errorText"));
    // Only the beginning is compared, because the rest of the line is not fixed by this test.
    QVERIFY(text(QStringLiteral("paymentDetail2")).startsWith(QStringLiteral("crypto · ")));
    QCOMPARE(color(QStringLiteral("paymentStatus3")), themeColor("onSurfaceVariant"));
    // The first 20 of 26.
    QVERIFY(m_ui->item(QStringLiteral("paymentRow19")));
    // Looked up rather than tested for visibility: row 20 must not exist at all, while row 19 may
    // well lie below the visible part of the list.
    QVERIFY(!m_ui->item(QStringLiteral("paymentRow20")));
}

// The invite chip opens the screen; the code is a query component of the
// link, and both copy buttons say "Copied".
void TestSubscriptionScreens::referralScreenSharesTheLink()
{
    // The code holds a space and an ampersand to test the escaping. They must become %20 and %26;
    // a bare & would start a new parameter and cut the code down to "DEMO 7".
    setBilling({{"referral_code", "DEMO 7&K"}});
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("inviteChip")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("referralScreen")));
    const QString link = m_server.origin() + QStringLiteral("/app/en/sign-up?ref=DEMO%207%26K");
    QTRY_COMPARE(text(QStringLiteral("referralLink")), link);
    // The QR item must carry the very link shown as text. A module count above zero shows that a
    // code was really built from it.
    QCOMPARE(m_ui->read(QStringLiteral("referralQr"), "text").toString(), link);
    QCOMPARE(m_ui->item(QStringLiteral("referralQr"))->width(), 168.0);
    QVERIFY(m_ui->read(QStringLiteral("referralQr"), "moduleCount").toInt() > 0);
    QCOMPARE(text(QStringLiteral("referralCopyCode")), QStringLiteral("DEMO 7&K"));

    QVERIFY(m_ui->click(QStringLiteral("referralCopyLink")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
    QTRY_COMPARE(m_ui->snackbarText(), QStringLiteral("Copied"));
    QVERIFY(m_ui->click(QStringLiteral("referralCopyCode")));
    // The code is copied as the user knows it, without the escapes the link needs.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("DEMO 7&K"));
}

void TestSubscriptionScreens::referralLoadErrorAndRetry_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("body");
    QTest::addRow("server error") << 500 << QJsonValue();
    // An answer of 200 is not enough: without a code there is no link to share, so the screen
    // treats an empty one as a failed load.
    QTest::addRow("no referral code") << 200 << QJsonValue(QJsonObject{{"referral_code", ""}});
}

void TestSubscriptionScreens::referralLoadErrorAndRetry()
{
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    // The account has a proper code all along. The forced answer only hides it, so the retry has
    // something to find once the fault is cleared.
    setBilling({{"referral_code", "DEMO7K3M"}});
    // Has to be in place before the screen opens, because opening it starts the load.
    m_server.forceStatus(ReferralsPath, status, -1, body);
    openAccountRow(QStringLiteral("accountReferral"), QStringLiteral("referralScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("referralLoadError")));
    QCOMPARE(text(QStringLiteral("referralLoadErrorText")), QStringLiteral("Failed to load referral data"));
    QVERIFY(!m_ui->shown(QStringLiteral("referralLink")));

    m_server.clearFaults();
    QVERIFY(m_ui->click(QStringLiteral("referralRetry")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("referralLink")));
    QVERIFY(!m_ui->shown(QStringLiteral("referralLoadError")));
    QCOMPARE(text(QStringLiteral("referralCopyCode")), QStringLiteral("DEMO7K3M"));
}

void TestSubscriptionScreens::referralStats()
{
    // One invitee for each reward status. The second has no address and no amount, to see what the
    // row shows instead.
    setBilling({{"referral_code", "DEMO7K3M"},
                {"invited", QJsonArray{QJsonObject{{"email", "friend@example.com"},
                                                   {"reward_status", "granted"},
                                                   {"reward_amount", 7},
                                                   {"created_in_days", -3}},
                                       QJsonObject{{"email", ""}, {"reward_status", "pending"}},
                                       QJsonObject{{"email", "third@example.com"}, {"reward_status", "none"}}}}});
    // From the referral screen's statistics button.
    openAccountRow(QStringLiteral("accountReferral"), QStringLiteral("referralScreen"));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("referralStatsButton")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("referralStatsScreen")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("invitedRow0")));
    // The label has the same object name in every chip, so it is searched for within the chip and
    // not in the whole window. A missing chip gives an empty text and a failed comparison instead
    // of a crash.
    const auto statValue = [this](const QString &chip) {
        QQuickItem *found = m_ui->item(chip);
        QQuickItem *value = found ? found->findChild<QQuickItem *>(QStringLiteral("statValue")) : nullptr;
        return value ? value->property("text").toString() : QString();
    };
    // All three count as invited, but the one with the status "none" is in neither of the other
    // two figures: 3, 1 and 1.
    QCOMPARE(statValue(QStringLiteral("referralStatInvited")), QStringLiteral("3"));
    QCOMPARE(statValue(QStringLiteral("referralStatPending")), QStringLiteral("1"));
    QCOMPARE(statValue(QStringLiteral("referralStatGranted")), QStringLiteral("1"));
    const auto rowText = [this](int row, const QString &name) {
        QQuickItem *found = m_ui->item(QStringLiteral("invitedRow%1").arg(row));
        QQuickItem *label = found ? found->findChild<QQuickItem *>(name) : nullptr;
        // A hidden label reads as empty, which is how the row without a reward is checked further
        // down.
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    QCOMPARE(rowText(0, "invitedEmail"), QStringLiteral("friend@example.com"));
    QCOMPARE(rowText(0, "invitedReward"), QStringLiteral("+7 days"));
    // Only its presence is checked, since the date depends on the day the test runs.
    QVERIFY(!rowText(0, "invitedDate").isEmpty());
    QCOMPARE(rowText(1, "invitedEmail"), QStringLiteral("Anonymous user"));
    QCOMPARE(rowText(1, "invitedReward"), QStringLiteral("Pending"));
    QCOMPARE(rowText(2, "invitedReward"), QString());
    QVERIFY(!m_ui->shown(QStringLiteral("referralEmpty")));

    // No one invited yet, straight from the account screen.
    setBilling({{"invited", QJsonArray()}});
    QVERIFY(m_ui->stackSettled());
    QObject *stack = m_ui->item(QStringLiteral("screenStack"));
    // The open statistics screen still holds the three invitees. It has to be gone before the
    // account row is clicked, or the wait for a screen of that name would be met by the old one.
    QMetaObject::invokeMethod(stack, "clear");
    QTRY_VERIFY(!m_ui->shown(QStringLiteral("referralStatsScreen")));
    openAccountRow(QStringLiteral("accountReferralStats"), QStringLiteral("referralStatsScreen"));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("referralEmpty")));
    QCOMPARE(text(QStringLiteral("referralEmpty")),
             QStringLiteral("No invitees yet. Share your link to start earning."));
    // With no one invited the figure reads 0 and is not left blank.
    QCOMPARE(statValue(QStringLiteral("referralStatInvited")), QStringLiteral("0"));
}

// Supplies main(): it creates the application object and runs the slots above. The moc file is
// included after it because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same file.
QTEST_MAIN(TestSubscriptionScreens)
#include "tst_subscription_screens.moc"
