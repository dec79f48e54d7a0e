// SPDX-License-Identifier: MIT
// Takes the pictures of what a paying (or not yet paying) user sees: the
// connect screen with the trial banner, the access-inactive banner and the
// subscription-expiring banner; the subscription screen free, on a trial,
// active and cancelled; the promo dialog with an error; the referral screen
// with its QR code and the statistics screen. Light and dark, wide and
// narrow, and a few in Farsi (right to left). The demo account of the
// emulator is put in each state through its test control.
#include "services/announcements/AnnouncementProvider.h"
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "theme/ThemeProvider.h"

#include "support/AccountUiDriver.h"
#include "support/InstantTheme.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

namespace {

// Runs the real app window against a local DevServer and saves a PNG for each pairing of account
// state and look. A test posts a state to the server's control endpoint, then for each Variant
// sets language, theme and size, returns to the connect section, walks to the wanted screen, waits
// for an item or text that proves the state is visible, and takes the picture. The server, the UI
// driver and the signed-in session are shared by all tests, so each test sets its own billing
// state and ends by putting the light, wide, English look back.
QString screenshotDir()
{
    return qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
}

// One look of the window. Only name, mode and size are handed on when a picture is saved, so a
// variant in another language has to show it in its name, as "fa-light-wide" does; otherwise it
// could not be told apart from the English one.
struct Variant {
    QString name;
    ThemeProvider::Mode mode;
    QSize size;
    QString language;
};

const Variant LightWide{QStringLiteral("light-wide"), ThemeProvider::Mode::Light, QSize(1000, 700),
                        QStringLiteral("en")};
const Variant DarkWide{QStringLiteral("dark-wide"), ThemeProvider::Mode::Dark, QSize(1000, 700), QStringLiteral("en")};
// The 400 pixel width brings up the narrow layout, where the sections are pages side by side and
// not all are inside the window at once.
const Variant LightNarrow{QStringLiteral("light-narrow"), ThemeProvider::Mode::Light, QSize(400, 800),
                          QStringLiteral("en")};
const Variant DarkNarrow{QStringLiteral("dark-narrow"), ThemeProvider::Mode::Dark, QSize(400, 800),
                         QStringLiteral("en")};
const Variant FarsiWide{QStringLiteral("fa-light-wide"), ThemeProvider::Mode::Light, QSize(1000, 700),
                        QStringLiteral("fa")};

// Builds one subscription entry with times given in days from now, so pictures look the same
// whenever they are taken. It started 25 days ago and runs for one month. A cancelled one keeps
// the given status: sub("active", 12.5, true) is still "active" with 12.5 days left, but has
// auto_renew false and a cancellation two days ago.
QJsonObject sub(const QString &status, double endInDays, bool cancelled = false)
{
    QJsonObject entry{{"plan_code", "pro"},       {"status", status},         {"start_in_days", -25},
                      {"end_in_days", endInDays}, {"auto_renew", !cancelled}, {"cycle_months", 1}};
    // A running subscription leaves this key out altogether instead of sending a null or zero.
    if (cancelled)
        entry.insert("cancelled_in_days", -2);
    return entry;
}

// One payment for each of three outcomes, newest first, in two currencies: 999 cents is 9.99 and
// 2999 is 29.99. The first is as old as the start of the subscription that sub() builds. Only the
// last names a provider.
const QJsonArray Payments{
    QJsonObject{{"amount_cents", 999}, {"currency", "usd"}, {"status", "succeeded"}, {"created_in_days", -25}},
    QJsonObject{{"amount_cents", 999}, {"currency", "usd"}, {"status", "refunded"}, {"created_in_days", -55}},
    QJsonObject{{"amount_cents", 2999},
                {"currency", "eur"},
                {"status", "failed"},
                {"provider", "paypal"},
                {"created_in_days", -56}}};

} // namespace

class TestSubscriptionScreenshots : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order they are declared. These first three
    // names are special to it: once before all tests, once after all, and after each test.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void connectScreenBanners();
    void subscriptionScreen();
    void promoDialogWithAnError();
    void referralScreens();

private:
    // The helpers below are plain methods, not slots, so Qt Test does not run them as tests. A
    // QVERIFY that fails inside one returns from that helper only, and the calling test carries on
    // until it checks currentTestFailed() itself.
    void setBilling(QJsonObject changes);
    void pull();
    void home();
    void openAccountRow(const QString &row, const QString &screen);
    void apply(const Variant &variant);
    // The look is checked at the right edge's middle, or at `probe` (shares
    // of the window's size).
    void shoot(const QString &name, const Variant &variant, QPointF probe = {1.0, 0.5});
    // Shown and inside the window: in the narrow layout the sections are
    // pages side by side, and a page slides in after it is selected.
    bool onScreen(const QString &name) const;

    // Declared before the driver that is built on it, so that the driver is destroyed first.
    DevServer m_server;
    // Null until initTestCase() gets past the server start, and again after cleanupTestCase().
    std::unique_ptr<AccountUiDriver> m_ui;
    QStringList m_saved;
};

// A skip or failure here keeps all the tests from running. The order matters: the server must be
// up before the driver is built on it, and the app must be started before its engine can be used
// and the demo account signed in.
void TestSubscriptionScreenshots::initTestCase()
{
    // An unset variable and an empty one both read as an empty string, so an ordinary test run
    // skips the pictures.
    if (screenshotDir().isEmpty())
        QSKIP("pictures are taken when HALVEX_SCREENSHOT_DIR names a folder (scripts/screenshots.sh)");
    // Creates missing parent folders too, and also succeeds when the folder is already there.
    QVERIFY(QDir().mkpath(screenshotDir()));
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_ui_test"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    // Announcements would push the banners under the fold of a narrow window.
    for (const char *id : {"maintenance-frankfurt", "invite-friends", "new-locations"})
        m_server.call("DELETE", QStringLiteral("/__control/announcements/") + QLatin1String(id));
}

void TestSubscriptionScreenshots::cleanupTestCase()
{
    // The app goes while the server is still running. After a skipped run the pointer is null and
    // the reset does nothing.
    m_ui.reset();
    if (!m_saved.isEmpty())
        qInfo().noquote() << "saved:" << m_saved.join(QStringLiteral(", "));
}

// What the window showed when a picture could not be taken.
void TestSubscriptionScreenshots::cleanup()
{
    // Runs after each test, passed or not, and acts only on a failure. The pointer is checked
    // because the grab below needs a window.
    if (!QTest::currentTestFailed() || !m_ui)
        return;
    const QString file =
        QDir(screenshotDir())
            .filePath(QStringLiteral("failed-") + QTest::currentTestFunction() + QStringLiteral(".png"));
    // Grabbed directly and not added to m_saved, so the closing "saved:" list names only the
    // intended pictures. The file is named after the test function, for example
    // failed-referralScreens.png.
    m_ui->rig->window()->grabWindow().save(file);
    qInfo().noquote() << "the window at the failure:" << file;
}

// Takes its argument by value so that the account can be added without touching the caller's
// object, which may be a const entry of a shot table.
void TestSubscriptionScreenshots::setBilling(QJsonObject changes)
{
    changes.insert("account", AccountUiDriver::DemoEmail);
    m_server.call("POST", QStringLiteral("/__control/accounts/billing"), changes);
}

// Makes the app fetch the account, the billing data and the announcements again, since a change
// made through the control endpoint happens behind its back.
void TestSubscriptionScreenshots::pull()
{
    AwaitTask::run(m_ui->account().pullMe());
    AwaitTask::run(m_ui->account().billing().refresh());
    // The announcements that were seen before they were removed go too.
    AwaitTask::run(m_ui->rig->app->announcements().refresh());
}

// Brings the app back to a known start, whatever the previous picture left open. Opened screens
// are cleared and the stack comes to rest first; only then is section 0 selected and waited for.
void TestSubscriptionScreenshots::home()
{
    QObject *stack = m_ui->item(QStringLiteral("screenStack"));
    QVERIFY(stack);
    QMetaObject::invokeMethod(stack, "clear");
    QVERIFY(m_ui->stackSettled());
    QObject *main = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("mainScreen"));
    QVERIFY(main);
    // Functions defined in QML take their arguments as QVariant, so the index is passed as one; a
    // plain int argument would not match.
    QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 0));
    QTRY_VERIFY(onScreen(QStringLiteral("connectScreen")));
}

// Goes to the account section, index 2, and opens a screen from one of its rows. The row is waited
// for separately before the click, because in the narrow layout its page may still be sliding in
// and a click would miss it.
void TestSubscriptionScreenshots::openAccountRow(const QString &row, const QString &screen)
{
    QObject *main = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("mainScreen"));
    QVERIFY(main);
    QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 2));
    QTRY_VERIFY(onScreen(QStringLiteral("accountScreen")));
    QTRY_VERIFY(onScreen(row));
    QVERIFY(m_ui->click(row));
    QTRY_VERIFY(m_ui->shown(screen));
    QVERIFY(m_ui->stackSettled());
}

// Tests the item's centre against the window. In a 400 wide window a page waiting at x = 400 has
// its centre at 600 and is not on screen; at x = 0 the centre is 200 and it is. It already counts
// when half way in, so the slide may not be finished when this turns true.
bool TestSubscriptionScreenshots::onScreen(const QString &name) const
{
    QQuickItem *found = m_ui->item(name);
    if (!found || !m_ui->shown(name))
        return false;
    const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
    return QRectF(QPointF(0, 0), m_ui->rig->window()->size()).contains(centre);
}

// Has to come before home() and any opening of screens, because a change of size rebuilds the
// sections. The size is waited for, as the window system may carry out a resize later.
void TestSubscriptionScreenshots::apply(const Variant &variant)
{
    m_ui->rig->app->locale().setLocale(variant.language);
    m_ui->rig->app->theme().setMode(variant.mode);
    // Compared before the resize; afterwards the sizes would match and the wait below would be
    // skipped.
    const bool resized = m_ui->rig->window()->size() != variant.size;
    m_ui->rig->window()->resize(variant.size);
    QTRY_COMPARE(m_ui->rig->window()->size(), variant.size);
    // The main screen rebuilds its sections for the new layout; a screen
    // opened from a section that is about to go would go with it.
    if (resized)
        QTest::qWait(300);
}

// The probe is given as x and y but passed on as y, then x. As shares of the size, {0.5, 0.5}
// means the point (500, 350) in a 1000 by 700 window.
void TestSubscriptionScreenshots::shoot(const QString &name, const Variant &variant, QPointF probe)
{
    // 300 ms more: layouts and slides of the new size settle.
    const QString file = WindowPictures::save(m_ui->rig->window(), name, {variant.name, variant.mode, variant.size},
                                              300, probe.y(), probe.x());
    // An empty name means no file was written, so there is nothing to list.
    if (!file.isEmpty())
        m_saved.append(file);
}

void TestSubscriptionScreenshots::connectScreenBanners()
{
    struct Shot {
        QString name;
        QJsonObject billing;
        QString banner;
        QList<Variant> variants;
    };
    const QList<Shot> shots{
        {QStringLiteral("connect-trial-banner"),
         QJsonObject{{"trial_days", 4}, {"subscriptions", QJsonArray()}},
         QStringLiteral("trialBanner"),
         {LightWide, DarkNarrow, FarsiWide}},
        {QStringLiteral("connect-access-inactive"),
         QJsonObject{{"lapse_access", true}},
         QStringLiteral("trialBanner"),
         {DarkWide, LightNarrow}},
        {QStringLiteral("connect-subscription-expiring"),
         QJsonObject{{"trial_days", -1}, {"subscriptions", QJsonArray{sub("active", 3.5)}}},
         QStringLiteral("subscriptionBanner"),
         {LightWide, DarkNarrow}},
    };
    // The billing state is set and fetched once per shot, since its variants change only the look.
    // The lapsed state appears in the same trialBanner item as the trial, so it is the pull()
    // before the inner loop that brings the right content.
    for (const Shot &shot : shots) {
        setBilling(shot.billing);
        pull();
        for (const Variant &variant : shot.variants) {
            apply(variant);
            home();
            QTRY_VERIFY(m_ui->shown(shot.banner));
            shoot(shot.name, variant);
            // Catches failures inside apply(), home() and shoot(), which return only from
            // themselves. Stopping here leaves the window as it was for the failure picture in
            // cleanup().
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Restores English and the wide layout for the next test, which may compare English texts.
    apply(LightWide);
}

void TestSubscriptionScreenshots::subscriptionScreen()
{
    struct Shot {
        QString name;
        QJsonObject billing;
        QJsonObject forcedMe;
        QString expected; // the status title or chip
        QList<Variant> variants;
    };
    // A complete answer for the account request that states the plan and that there is no trial.
    // It is served in place of the server's own answer for the free shot only.
    const QJsonObject noTrial{{"account_id", "acc_demo"},
                              {"email", AccountUiDriver::DemoEmail},
                              {"plan", "basic"},
                              {"is_trial", false}};
    // The order matters. The Farsi entry has no billing of its own and shows the state left by the
    // active entry before it; it is separate because a shot holds one expected text and that text
    // is translated. Both share a picture name and differ by the variant's name.
    const QList<Shot> shots{
        {QStringLiteral("subscription-free"),
         QJsonObject{{"trial_days", -1}, {"subscriptions", QJsonArray()}, {"payments", QJsonArray()}},
         noTrial,
         QStringLiteral("Free plan"),
         {LightWide, DarkNarrow}},
        {QStringLiteral("subscription-trial"),
         QJsonObject{{"trial_days", 4}, {"payments", QJsonArray()}},
         {},
         QStringLiteral("Free trial"),
         {LightWide, DarkWide}},
        {QStringLiteral("subscription-active"),
         QJsonObject{{"trial_days", -1}, {"subscriptions", QJsonArray{sub("active", 5.5)}}, {"payments", Payments}},
         {},
         QStringLiteral("ACTIVE"),
         {LightWide, DarkNarrow}},
        {QStringLiteral("subscription-active"), {}, {}, QStringLiteral("فعال"), {FarsiWide}},
        {QStringLiteral("subscription-cancelled"),
         QJsonObject{{"trial_days", -1},
                     {"subscriptions", QJsonArray{sub("active", 12.5, true)}},
                     {"payments", Payments}},
         {},
         QStringLiteral("CANCELLED"),
         {DarkWide, LightNarrow}},
    };
    for (const Shot &shot : shots) {
        // Removes the forced account answer of the free shot, which would otherwise still say "no
        // trial" when the trial shot is taken.
        m_server.clearFaults();
        if (!shot.billing.isEmpty())
            setBilling(shot.billing);
        if (!shot.forcedMe.isEmpty())
            m_server.forceStatus(QStringLiteral("/api/v1/me"), 200, -1, shot.forcedMe, QStringLiteral("GET"));
        for (const Variant &variant : shot.variants) {
            apply(variant);
            home();
            openAccountRow(QStringLiteral("accountManageSubscription"), QStringLiteral("subscriptionScreen"));
            QTRY_VERIFY(m_ui->shown(QStringLiteral("subscriptionStatusCard")));
            // Read again until it matches, so the picture waits for the new state and not just for
            // the card. The text must match exactly, capitals included, in either the title or the
            // chip.
            QTRY_VERIFY(m_ui->read(QStringLiteral("subscriptionStatusTitle"), "text").toString() == shot.expected
                        || m_ui->read(QStringLiteral("subscriptionStatusChip"), "text").toString() == shot.expected);
            shoot(shot.name, variant);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Leaves no forced answer behind for the tests that follow.
    m_server.clearFaults();
    apply(LightWide);
}

void TestSubscriptionScreenshots::promoDialogWithAnError()
{
    // Set once for both looks: the lapsed account shows the banner that carries the promo button.
    setBilling({{"lapse_access", true}});
    pull();
    for (const Variant &variant : {LightWide, DarkNarrow}) {
        apply(variant);
        home();
        QTRY_VERIFY(onScreen(QStringLiteral("trialBannerPromo")));
        QVERIFY(m_ui->click(QStringLiteral("trialBannerPromo")));
        QTRY_VERIFY(onScreen(QStringLiteral("promoDialogApply")));
        QVERIFY(m_ui->write(QStringLiteral("promoDialogField"), "text", QStringLiteral("SPRING2023")));
        QVERIFY(m_ui->click(QStringLiteral("promoDialogApply")));
        // The error is compared in English, which is why both variants of this test are English
        // ones.
        QTRY_COMPARE(m_ui->read(QStringLiteral("promoDialogError"), "text").toString(),
                     QStringLiteral("This code is no longer available."));
        // Under the modal dimming the edge is grey in both looks; the
        // dialog itself shows which one it has.
        shoot(QStringLiteral("promo-dialog-error"), variant, {0.5, 0.5});
        // home() clears only the screen stack, so the dialog is closed here. Left open, it would
        // stay over the window and block the click on the banner in the next round.
        for (QObject *popup : m_ui->rig->window()->findChildren<QObject *>(QStringLiteral("promoDialog")))
            QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("promoDialog")));
    }
    apply(LightWide);
}

void TestSubscriptionScreenshots::referralScreens()
{
    // Three invited friends cover a granted reward, a pending one and an entry with an empty
    // address.
    setBilling({{"trial_days", 4},
                {"referral_code", "DEMO7K3M"},
                {"invited", QJsonArray{QJsonObject{{"email", "friend.one@example.com"},
                                                   {"email_verified", true},
                                                   {"created_in_days", -60},
                                                   {"reward_status", "granted"},
                                                   {"reward_amount", 7}},
                                       QJsonObject{{"email", "friend.two@example.com"},
                                                   {"created_in_days", -4},
                                                   {"reward_status", "pending"},
                                                   {"reward_amount", 7}},
                                       QJsonObject{{"email", ""},
                                                   {"created_in_days", -15},
                                                   {"reward_status", "granted"},
                                                   {"reward_amount", 7}}}}});
    pull();
    for (const Variant &variant : {LightWide, DarkNarrow, FarsiWide}) {
        apply(variant);
        home();
        QTRY_VERIFY(onScreen(QStringLiteral("inviteChip")));
        QVERIFY(m_ui->click(QStringLiteral("inviteChip")));
        // The QR code is the item waited for, so the picture is not taken of a referral screen
        // still without it.
        QTRY_VERIFY(m_ui->shown(QStringLiteral("referralQr")));
        QVERIFY(m_ui->stackSettled());
        shoot(QStringLiteral("referral"), variant);
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("referralStatsButton")));
        // Rows are counted from zero, so with three friends this is the last one, and the list is
        // complete when it shows.
        QTRY_VERIFY(m_ui->shown(QStringLiteral("invitedRow2")));
        QVERIFY(m_ui->stackSettled());
        // The pointer leaves the statistics button, and its tooltip goes.
        QTest::mouseMove(m_ui->rig->window(), QPoint(variant.size.width() / 2, variant.size.height() - 10));
        shoot(QStringLiteral("referral-stats"), variant);
        if (QTest::currentTestFailed())
            return;
    }
    apply(LightWide);
}

// Supplies main() with the application object and runs the tests. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSubscriptionScreenshots)
#include "tst_subscription_screenshots.moc"
