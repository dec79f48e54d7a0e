// SPDX-License-Identifier: MIT
// The routes section and the routing rules screen as a signed-in user drives
// them, against the account server emulator (whose location catalogue the
// tests replace with their own) and the scriptable core.
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "services/policy/PolicyProvider.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"
#include "support/ItemTree.h"
#include "support/UiAppRig.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlProperty>
#include <QQuickItem>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Tests compare these by equality with the colours read from the screens, so a changed palette
// must be changed here too. Scores 90 and 75 are expected green and 40 red; pings are green up to
// 79 ms, amber from 80 to 159 and red from 160.
const QColor kGreen(QStringLiteral("#00E676"));
const QColor kAmber(QStringLiteral("#FFC107"));
const QColor kRed(QStringLiteral("#FF5252"));

// Builds one server entry of the catalogue. When the jurisdiction is left out, the entry still has
// the key, holding an empty string.
QJsonObject server(const QString &id, const QString &host, const QString &hostname, int score,
                   const QString &jurisdiction = {})
{
    return {{"id", id},
            {"host", host},
            {"hostname", hostname},
            {"score", score},
            {"jurisdiction", jurisdiction},
            {"traffic_log_enabled", false}};
}

// The node count and best score are taken as given, not worked out from the cities, so a caller
// keeps them in step by hand: de passes 2 and 90 for its servers scored 90 and 60.
QJsonObject country(const QString &code, int nodes, int bestScore, const QJsonArray &cities)
{
    return {{"code", code}, {"node_count", nodes}, {"best_score", bestScore}, {"cities", cities}};
}

// de: two servers (one named, one known only by address, under a foreign
// law); nl: one server; fr: one server without an address. Listed worst
// first so the view's ordering shows.
QJsonObject catalogue()
{
    // Both servers share an address and differ by port. de-1 is under its own country's law, so
    // its row shows no law; de-2 has "ch" in lower case, which the row is expected to show as "law
    // CH".
    const QJsonArray de{QJsonObject{{"name", "Frankfurt"},
                                    {"servers", QJsonArray{server("de-1", "127.0.0.1:1001", "fra-1.example", 90, "DE"),
                                                           server("de-2", "127.0.0.1:1002", "", 60, "ch")}}}};
    const QJsonArray nl{QJsonObject{{"name", "Amsterdam"},
                                    {"servers", QJsonArray{server("nl-1", "127.0.0.1:1003", "ams-1.example", 75)}}}};
    // The empty host keeps fr-1 out of a ping pass, and the score of 40 gives the red case.
    const QJsonArray fr{
        QJsonObject{{"name", "Paris"}, {"servers", QJsonArray{server("fr-1", "", "par-1.example", 40)}}}};
    // Sent as 40, 90, 75, so the expected order on screen, de, nl, fr, can come only from sorting.
    return {{"countries", QJsonArray{country("fr", 1, 40, fr), country("de", 2, 90, de), country("nl", 1, 75, nl)}}};
}

// Builds the status JSON that tests hand to the fake core. The active rule count is independent of
// the categories' own counts: the counter test passes 120 with no categories at all.
QString policyStatus(bool active, const QString &reason, int activeRules, const QJsonArray &categories = {})
{
    const QJsonObject status{{"active", active},
                             {"reason", reason},
                             {"bundle_rev", 4},
                             {"active_rule_count", activeRules},
                             {"categories", categories}};
    return QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact));
}

// A null override means the user has not decided, which differs from false. Null leaves the switch
// to server_enabled and hides the clear button; false turns the switch off even when the server
// has it on. With an empty action_override the verdict comes from default_action, and "bypass"
// reads as "direct".
QJsonObject category(const QString &code, const QString &name, int rules, bool serverEnabled,
                     const QJsonValue &userOverride = QJsonValue::Null)
{
    return {{"code", code},
            {"name", name},
            {"description", name + " sites"},
            {"default_action", "bypass"},
            {"server_enabled", serverEnabled},
            {"user_override", userOverride},
            {"action_override", ""},
            {"rule_count", rules}};
}

} // namespace

// Drives the real screens in a window and checks three places: what the items show, what the fake
// core was called with, and what the emulator or the preferences hold. A test first prepares core
// results, server rules and language, then calls signIn(), which starts the app, then opens a
// screen and clicks. Items are found by object name. Effects arrive asynchronously, so the first
// check after an action usually waits (QTRY_) and the ones after it read at once.
class TestRoutesScreens : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each test function and
    // each row of its data, so a row never sees the app of the row before. A slot ending in _data
    // supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void segmentStartsAtLocationsEachTime();
    void narrowLayoutStartsOverOnEachVisit();
    void smallestWideWindowHasTheSegmentsOnTop();
    void countriesByScoreWithTheirNodes();
    void countryNamesAreNotCutWithRoomToSpare_data();
    void countryNamesAreNotCutWithRoomToSpare();
    void autoIsSelectedUntilACountryIsChosen();
    void singleServersNeedAPaidPlan_data();
    void singleServersNeedAPaidPlan();
    void choosingAServerStoresIt();
    void choosingWhileConnectedReconnectsSilently_data();
    void choosingWhileConnectedReconnectsSilently();
    void lateAnswerForTheFormerPlaceIsDropped();
    void accountChangeWhileConnectedIsShown_data();
    void accountChangeWhileConnectedIsShown();
    void pingChips_data();
    void pingChips();
    void pingPassHoldsTheButton();
    void pingsGoWithTheView();
    void catalogueFailureOffersRetry();
    void networkSegmentShowsTheTunnelSettings();
    void policySwitchCallsTheCore();
    void refusedPolicySwitchShowsTheKeptState();
    void directDomainDialog_data();
    void directDomainDialog();
    void directDomainWhileConnectedReconnects();
    void noRulesYet();
    void routingRulesCounterAndReason_data();
    void routingRulesCounterAndReason();
    void routingRulesRuleCounts();
    void routingRulesToggleFailureIsShown();
    void routingRulesRefreshFetchesTheBundle();
    void unreadablePolicyShowsBothBanners();
    void personalRules();
    void personalActionListOpensAtItsBox_data();
    void personalActionListOpensAtItsBox();
    void closingRoutingRulesStopsPolling();
    void russianTexts();

private:
    // The helpers that use QVERIFY return void, because the macro leaves the function with a bare
    // return. Those that give back a value report through that value instead.
    void signIn(bool paid);
    void openRoutes();
    void openSegment(int index);
    void openRoutingRules();
    QQuickItem *item(const QString &name) const;
    QObject *object(const QString &name) const;
    QVariant read(const QString &name, const char *property) const;
    QString text(const QString &name) const { return read(name, "text").toString(); }
    bool shown(const QString &name) const;
    void click(const QString &name);
    void reveal(QQuickItem *target);
    QString snackbar(const QString &name) const;
    QString childText(const QString &parent, const QString &child) const;
    QJsonObject storedSelection() const;
    QJsonObject accountConfigFor(const QString &country) const;

    // The core and the server live as long as the test object and are shared by the tests, so
    // whatever a test sets in them has to be undone by the resets in init().
    FakeCore m_core;
    DevServer m_server;
    // Made anew in init() and destroyed in cleanup(). Item pointers taken from its window are not
    // valid beyond the test.
    std::unique_ptr<UiAppRig> m_rig;
};

// A failure here keeps Qt Test from running any of the test functions, so a core that did not load
// or a server that did not start is reported once rather than by each test.
void TestRoutesScreens::initTestCase()
{
    QVERIFY(m_core.loaded());
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
}

// Prepares a rig but does not start it. That leaves room for a test to change preferences, core
// results or server rules before signIn() starts the app.
void TestRoutesScreens::init()
{
    m_core.reset();
    m_server.reset();
    // Has to come after reset(). A test that wants another catalogue calls clearFaults() first,
    // since the first matching rule takes a request and this one would answer before a later one.
    m_server.forceStatus(QStringLiteral("/api/v1/locations"), 200, -1, catalogue());
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    // Must be set before the app starts, so that its requests go to the emulator from the first
    // one on.
    m_rig->accountSettings.defaultBaseUrl = m_server.apiBaseUrl();
}

void TestRoutesScreens::cleanup()
{
    m_core.reset();
    // This is the pointer's own reset: it destroys the rig, with its app and window, whereas the
    // line above returns the long-lived core to its initial state.
    m_rig.reset();
}

// A paid plan is the emulator's demo account given a pro subscription; a
// free one is a new account without a subscription.
void TestRoutesScreens::signIn(bool paid)
{
    // The app starts here and not in init(), so the language and the core results a test has set
    // are in place from the first read.
    QVERIFY(m_rig->start());
    QTRY_VERIFY(m_rig->app->account().loaded());
    AccountProvider &account = m_rig->app->account();
    bool ok = false;
    if (paid) {
        // The subscription is given before the login, so the account is already on the pro plan
        // when the client first asks for it.
        m_server.call(
            "POST", QStringLiteral("/__control/accounts/billing"),
            QJsonObject{{"account", "demo@halvex.test"},
                        {"subscriptions", QJsonArray{QJsonObject{{"plan_code", "pro"}, {"status", "active"}}}}});
        ok = AwaitTask::run(
            account.login(QStringLiteral("demo@halvex.test"), QStringLiteral("en"), QStringLiteral("demo-password-1")));
    } else {
        // A random address cannot meet an account that was registered before.
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@halvex.test");
        ok = AwaitTask::run(account.registerAccount(email, QStringLiteral("en"), QStringLiteral("free-password-1")));
    }
    QVERIFY2(ok, qPrintable(account.loginErrorText()));
    // A finished login does not have to mean that the account's data is there, so it is waited for
    // before the plan is read.
    QTRY_VERIFY(account.me().has_value());
    // Checks the premise of the tests: what the cards offer depends on the plan, and a wrong plan
    // would show up later as a puzzling failure about buttons or hints.
    QCOMPARE(account.me()->plan, paid ? QStringLiteral("pro") : QStringLiteral("free"));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    // The helpers send mouse clicks to window coordinates, which needs a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

// Goes through the rail, so it needs a window wide enough to show one. The narrow test clicks the
// bottom bar's navigationTab1 instead.
void TestRoutesScreens::openRoutes()
{
    click(QStringLiteral("railDestination1"));
    QTRY_VERIFY(shown(QStringLiteral("routesScreen")));
}

// Index 0 is the locations, 1 the policies and 2 the network settings. It only clicks; the caller
// waits for the view it expects.
void TestRoutesScreens::openSegment(int index)
{
    QQuickItem *segments = item(QStringLiteral("routesSegments"));
    QVERIFY(segments);
    QList<QQuickItem *> found;
    // The search stays inside the control, so an item elsewhere in the window with the same name
    // cannot be picked.
    collectItems(segments, QStringLiteral("segment") + QString::number(index), found);
    QVERIFY(!found.isEmpty());
    const QPointF centre = found.first()->mapToScene(QPointF(found.first()->width() / 2, found.first()->height() / 2));
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre.toPoint());
}

// No wait for the policies view is needed between the steps, because click() itself waits until
// the button is shown.
void TestRoutesScreens::openRoutingRules()
{
    openRoutes();
    openSegment(1);
    click(QStringLiteral("expertButton"));
    QTRY_VERIFY(shown(QStringLiteral("routingRulesScreen")));
}

// Looks the name up afresh on each call, as views are created and dropped while a test runs. Null
// means there is no such item, which tests use to tell a dropped view from a hidden one.
QQuickItem *TestRoutesScreens::item(const QString &name) const
{
    return findItemPreferringVisible(m_rig->window()->contentItem(), name);
}

// Searches the QObject tree instead of the item tree, for things such as locationsModel and the
// domain dialog. It takes the first match, visible or not.
QObject *TestRoutesScreens::object(const QString &name) const
{
    const auto found = m_rig->window()->findChildren<QObject *>(name);
    return found.isEmpty() ? nullptr : found.first();
}

QVariant TestRoutesScreens::read(const QString &name, const char *property) const
{
    return readItemProperty(item(name), property);
}

// isVisible() also takes the ancestors into account, so an item on a hidden page counts as not
// shown. An item scrolled out of the window still counts as shown, which is why click() calls
// reveal() first.
bool TestRoutesScreens::shown(const QString &name) const
{
    QQuickItem *found = item(name);
    return found && found->isVisible();
}

// Scrolls the nearest enclosing list or page so the item is in the window.
void TestRoutesScreens::reveal(QQuickItem *target)
{
    // Walks outwards from the target. With nested scroll areas only the innermost one that holds
    // the target in its content is moved; a target outside any of them is left where it is.
    for (QQuickItem *parent = target->parentItem(); parent; parent = parent->parentItem()) {
        // The check by class name also matches types derived from Flickable, such as ListView.
        if (!parent->inherits("QQuickFlickable"))
            continue;
        // An item can be a child of the flickable without being part of what scrolls. Moving the
        // content would not move such an item, so the walk goes on outwards.
        auto *content = parent->property("contentItem").value<QQuickItem *>();
        if (!content || !content->isAncestorOf(target))
            continue;
        // Measured against the content and not the window, so the result does not depend on how
        // far the list is scrolled already.
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        // Content shorter than the view would give a negative limit; 0 keeps the range for qBound
        // valid and means no scrolling.
        const qreal maxY = qMax<qreal>(0, parent->property("contentHeight").toReal() - parent->height());
        // Leaves 40 pixels above the target where it can. In a 500 high view of 900 high content
        // the limit is 400: a target at 600 asks for 560 and gets 400, one at 20 asks for -20 and
        // gets 0.
        parent->setProperty("contentY", qBound<qreal>(0, top - 40, maxY));
        return;
    }
}

void TestRoutesScreens::click(const QString &name)
{
    // An item can be visible before its layout has given it a size, and the centre of an item
    // without width is its edge, so the width is waited for too.
    QTRY_VERIFY2(shown(name) && item(name)->width() > 0, qPrintable(name));
    QQuickItem *target = item(name);
    reveal(target);
    // Rows a Repeater has just made are placed by their layout's next
    // polish; until then they overlap and the click lands on another.
    QVERIFY(m_rig->settled());
    // Worked out only after scrolling and settling, as both move the target. The click goes to the
    // window at this point, so an item lying on top would receive it, just as for a user.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre.toPoint());
}

// The text of an open transient message, or "" while none is shown.
// The text of the shown snackbar of that name (the connect screen has two).
QString TestRoutesScreens::snackbar(const QString &name) const
{
    // More than one message object can carry the name, so the visible one decides. With none
    // visible the result is empty, and tests compare with QString() to state that no message is
    // up.
    const QList<QObject *> popups = m_rig->window()->findChildren<QObject *>(name);
    for (QObject *popup : popups) {
        if (popup->property("visible").toBool())
            return popup->property("text").toString();
    }
    return {};
}

// The text of the item called child inside the item called parent.
QString TestRoutesScreens::childText(const QString &parent, const QString &child) const
{
    // Repeated rows give their parts the same names, for instance verdictText in each category
    // row, so the search starts at the one row that is meant.
    QQuickItem *outer = item(parent);
    if (!outer)
        return {};
    QList<QQuickItem *> found;
    collectItems(outer, child, found);
    return found.isEmpty() ? QString() : found.first()->property("text").toString();
}

// The account's configuration as the emulator gives it for a place (the
// automatic one when empty), asked with the signed-in client's token.
QJsonObject TestRoutesScreens::accountConfigFor(const QString &country) const
{
    // Uses the token the client itself stored, so this request is for the same account as the
    // app's own.
    const QString token = AwaitTask::run(m_rig->secure.read(AccountProvider::AccessTokenKey)).value;
    QUrl url(m_server.apiBaseUrl() + QStringLiteral("/v1/me/config"));
    // Without the query the emulator answers for the automatic place.
    if (!country.isEmpty())
        url.setQuery(QStringLiteral("country=") + country);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(request);
    // This function returns a value and so cannot use QVERIFY; a timeout of ten seconds is only
    // logged here.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        qWarning() << "no answer for the configuration of" << country;
    // Anything that is not a JSON object, including no answer, becomes an empty object. The caller
    // notices because it requires "nodes" to be an array with entries.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

QJsonObject TestRoutesScreens::storedSelection() const
{
    // Reads the preference and not the provider, to show that the choice was stored. A key that is
    // absent gives the same empty object as an unreadable one, so the test for Auto asks for the
    // key itself.
    const std::optional<QString> stored = m_rig->prefs.string(AccountProvider::LocationSelectionKey);
    return stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
}

void TestRoutesScreens::segmentStartsAtLocationsEachTime()
{
    signIn(true);
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("locationsView")));
    QCOMPARE(read(QStringLiteral("routesSegments"), "currentIndex").toInt(), 0);
    // Wide: the control sits between the title and the view.
    QQuickItem *segments = item(QStringLiteral("routesSegments"));
    // Compares the lower edge of the control with the upper edge of the view, in window
    // coordinates because the two may have different parents.
    QVERIFY(segments->mapToScene(QPointF(0, segments->height())).y()
            <= item(QStringLiteral("routesView"))->mapToScene(QPointF(0, 0)).y());
    QVERIFY(segments->mapToScene(QPointF(0, 0)).y()
            >= item(QStringLiteral("routesTitle"))->mapToScene(QPointF(0, 0)).y());

    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("policiesView")));
    // The other view is not just hidden: it no longer exists. The same holds for the policies view
    // at the end of this test.
    QVERIFY(!item(QStringLiteral("locationsView")));

    click(QStringLiteral("railDestination0"));
    // The screen has to be gone before it is opened again, or the second visit could be taken for
    // the first.
    QTRY_VERIFY(!shown(QStringLiteral("routesScreen")));
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("locationsView")));
    QCOMPARE(read(QStringLiteral("routesSegments"), "currentIndex").toInt(), 0);
    QVERIFY(!item(QStringLiteral("policiesView")));
}

// The narrow layout keeps its section pages alive; a visit still starts on
// Locations, and the segmented control sits below the view.
void TestRoutesScreens::narrowLayoutStartsOverOnEachVisit()
{
    signIn(true);
    // Resized after signing in, so this also passes through the change from the wide layout to the
    // narrow one; the bottom bar shows that it has happened.
    m_rig->window()->resize(400, 760);
    QTRY_VERIFY(shown(QStringLiteral("bottomBar")));
    click(QStringLiteral("navigationTab1"));
    QTRY_VERIFY(shown(QStringLiteral("locationsView")));
    // Both pointers are used across the change of section below, which relies on the page staying
    // alive.
    QQuickItem *segments = item(QStringLiteral("routesSegments"));
    QQuickItem *view = item(QStringLiteral("routesView"));
    // One pixel of tolerance for rounding where the two edges meet.
    QVERIFY(segments->mapToScene(QPointF(0, 0)).y() > view->mapToScene(QPointF(0, view->height())).y() - 1);
    // The page change slides in; wait until it has arrived.
    QTRY_VERIFY(segments->mapToScene(QPointF(0, 0)).x() < 40);

    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("policiesView")));
    click(QStringLiteral("navigationTab0"));
    // The page holder's index switches at once or soon after the click, while the page itself is
    // still sliding; its position is checked separately below.
    QTRY_COMPARE(
        m_rig->window()->findChild<QObject *>(QStringLiteral("sectionPages"))->property("currentIndex").toInt(), 0);
    // In a window 400 wide, a position beyond 300 means the page has slid away. Without this wait
    // the check for under 40 after the next click could pass at once, before the page had left.
    QTRY_VERIFY(segments->mapToScene(QPointF(0, 0)).x() > 300);
    click(QStringLiteral("navigationTab1"));
    QTRY_VERIFY(segments->mapToScene(QPointF(0, 0)).x() < 40);
    QTRY_VERIFY(shown(QStringLiteral("locationsView")));
    QCOMPARE(read(QStringLiteral("routesSegments"), "currentIndex").toInt(), 0);
}

// Guards the wide rule as the window's: at 720 by 600 the main screen shows
// its rail, and the routes beside it (a narrower section) still take the wide
// layout, with the segmented control under the title.
void TestRoutesScreens::smallestWideWindowHasTheSegmentsOnTop()
{
    signIn(true);
    m_rig->window()->resize(720, 600);
    // A resize is carried out by the window system, so the new size is waited for before the
    // layout is looked at.
    QTRY_COMPARE(m_rig->window()->size(), QSize(720, 600));
    QTRY_VERIFY(shown(QStringLiteral("navigationRail")));
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("locationsView")));
    // Positions are compared without retrying below, so the layout has to be at rest first.
    QVERIFY(m_rig->settled());
    QQuickItem *segments = item(QStringLiteral("routesSegments"));
    QQuickItem *view = item(QStringLiteral("routesView"));
    QVERIFY(segments && view);
    QVERIFY(segments->mapToScene(QPointF(0, segments->height())).y() <= view->mapToScene(QPointF(0, 0)).y() + 1);
}

void TestRoutesScreens::countriesByScoreWithTheirNodes()
{
    signIn(true);
    openRoutes();
    // The catalogue arrives over the network; once one card is there, the cards of the same answer
    // can be read without waiting.
    QTRY_VERIFY(shown(QStringLiteral("countryCard_de")));
    QList<QQuickItem *> cards;
    for (const QString &code : {QStringLiteral("de"), QStringLiteral("nl"), QStringLiteral("fr")}) {
        QQuickItem *card = item(QStringLiteral("countryCard_") + code);
        QVERIFY2(card, qPrintable(code));
        cards.append(card);
    }
    // Highest best score first.
    QVERIFY(cards[0]->y() < cards[1]->y());
    QVERIFY(cards[1]->y() < cards[2]->y());
    // The country names are expected in Russian although the rest of the texts here are English,
    // such as "2 nodes" below.
    QCOMPARE(text(QStringLiteral("countryName_de")), QStringLiteral("Германия"));
    QCOMPARE(text(QStringLiteral("countryCode_de")), QStringLiteral("DE"));
    QCOMPARE(text(QStringLiteral("countryNodes_de")), QStringLiteral("2 nodes"));
    // Scores of 90 and 75 are both green and 40 is red; the test fixes these three points and not
    // the limits between them.
    QCOMPARE(read(QStringLiteral("countryScore_de"), "color").value<QColor>(), kGreen);
    QCOMPARE(read(QStringLiteral("countryScore_nl"), "color").value<QColor>(), kGreen);
    QCOMPARE(read(QStringLiteral("countryScore_fr"), "color").value<QColor>(), kRed);
    // Nothing is measured until asked.
    QVERIFY(!shown(QStringLiteral("countryPing_de")));
    // Looks at the model as well as the chip, since a chip could be hidden while a value was
    // already stored.
    QVERIFY(object(QStringLiteral("locationsModel"))->property("pings").toMap().isEmpty());
}

// The sizes cover both layouts: 360x560 is narrow, and 720x600 is the small wide window in which
// the rail takes part of the width.
void TestRoutesScreens::countryNamesAreNotCutWithRoomToSpare_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addRow("default 1000x640") << QSize(1000, 640);
    QTest::addRow("smallest wide 720x600") << QSize(720, 600);
    QTest::addRow("narrow 360x560") << QSize(360, 560);
    QTest::addRow("large 1280x860") << QSize(1280, 860);
}

// Guards the country's name on its card: the name is given the width it
// needs whenever the card has it, short names ("США") and long ones alike,
// on a paid plan whose cards also carry the expand button.
void TestRoutesScreens::countryNamesAreNotCutWithRoomToSpare()
{
    QFETCH(QSize, size);
    QJsonArray countries;
    const QStringList codes{QStringLiteral("ch"), QStringLiteral("fi"), QStringLiteral("us"),
                            QStringLiteral("pl"), QStringLiteral("gb"), QStringLiteral("nl")};
    // Scores run from 90 for ch down to 85 for nl, which fixes the order of the cards. Each
    // country gets two servers, because a card with a single one has no expand button to compete
    // with the name for width.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &code = codes.at(i);
        const QJsonArray cities{
            QJsonObject{{"name", "Capital"},
                        {"servers", QJsonArray{server(code + QStringLiteral("-1"), QStringLiteral("127.0.0.1:1101"),
                                                      code + QStringLiteral("-1.example"), 90 - int(i)),
                                               server(code + QStringLiteral("-2"), QStringLiteral("127.0.0.1:1102"),
                                                      code + QStringLiteral("-2.example"), 60)}}}};
        countries.append(country(code, 2, 90 - int(i), cities));
    }
    // Removes the catalogue rule from init(), which would otherwise answer before the one added
    // next.
    m_server.clearFaults();
    m_server.forceStatus(QStringLiteral("/api/v1/locations"), 200, -1, QJsonObject{{"countries", countries}});
    signIn(true);
    m_rig->window()->resize(size);
    QTRY_COMPARE(m_rig->window()->size(), size);
    QTest::qWait(50); // the main screen changes its layout once the resize is over
    // Calls the main screen's own function instead of clicking, because the sizes differ in
    // whether they show a rail or a bottom bar. A function written in QML takes its arguments as
    // QVariant.
    QObject *main = item(QStringLiteral("mainScreen"));
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 1)));
    // nl has the lowest score and so the last card, which makes it the one to wait for.
    QTRY_VERIFY(shown(QStringLiteral("countryName_nl")));
    QVERIFY(m_rig->settled());
    for (const QString &code : codes) {
        QQuickItem *name = item(QStringLiteral("countryName_") + code);
        QVERIFY2(name, qPrintable(code));
        const QString label = name->property("text").toString();
        // Checks the elision flag and the widths, so that a name drawn wider than its item without
        // being shortened fails as well. The message gives both widths.
        QVERIFY2(
            !name->property("truncated").toBool() && name->implicitWidth() <= name->width(),
            qPrintable(
                QStringLiteral("%1 is %2 wide, needs %3").arg(label).arg(name->width()).arg(name->implicitWidth())));
    }
    // Makes sure the short name is the real label, since an empty text would fit at any width.
    QCOMPARE(text(QStringLiteral("countryName_us")), QStringLiteral("США"));
}

void TestRoutesScreens::autoIsSelectedUntilACountryIsChosen()
{
    signIn(true);
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("autoCardCheck")));
    // A check mark that must be absent proves something only once the card that would carry it
    // exists.
    QTRY_VERIFY(shown(QStringLiteral("countryHeader_de")));
    QVERIFY(!shown(QStringLiteral("countryCheck_de")));

    click(QStringLiteral("countryHeader_de"));
    QTRY_VERIFY(shown(QStringLiteral("countryCheck_de")));
    QVERIFY(!shown(QStringLiteral("autoCardCheck")));
    // Choosing a country stores nothing but its code: no city or server key may be left in the
    // object.
    QCOMPARE(storedSelection(), (QJsonObject{{"country", "de"}}));
    // A fresh configuration for the new place is what the account holds
    // (the emulator's last request may be a fetch sent before the choice
    // that reached it later: its answer is dropped).
    const QJsonValue placeNodes = accountConfigFor(QStringLiteral("de")).value("nodes");
    // Rules out two absent values comparing equal in the checks that follow.
    QVERIFY(placeNodes.isArray() && !placeNodes.toArray().isEmpty());
    // The chosen place must have nodes of its own. If they were the same as the automatic ones,
    // the next check would pass with the old configuration still in use.
    QVERIFY(placeNodes != accountConfigFor(QString()).value("nodes"));
    QTRY_COMPARE(m_rig->app->account().config()->value("nodes"), placeNodes);
    // The code as received in the message, upper case on the card.
    QTRY_COMPARE(snackbar(QStringLiteral("routesSnackbar")), QStringLiteral("de — applies on connect"));
    QCOMPARE(read(QStringLiteral("countryCard_de"), "border.color").value<QColor>(), kGreen);
    // The preference was checked above; this is the provider's own copy in memory.
    QVERIFY(!m_rig->app->account().locationSelection().isEmpty());

    click(QStringLiteral("autoCard"));
    QTRY_VERIFY(shown(QStringLiteral("autoCardCheck")));
    QVERIFY(!shown(QStringLiteral("countryCheck_de")));
    // Going back to Auto removes the key and does not store an empty choice.
    QVERIFY(!m_rig->prefs.contains(AccountProvider::LocationSelectionKey));
    QTRY_COMPARE(snackbar(QStringLiteral("routesSnackbar")), QStringLiteral("Auto — applies on connect"));
}

void TestRoutesScreens::singleServersNeedAPaidPlan_data()
{
    QTest::addColumn<bool>("paid");
    QTest::newRow("free") << false;
    QTest::newRow("pro") << true;
}

void TestRoutesScreens::singleServersNeedAPaidPlan()
{
    QFETCH(bool, paid);
    signIn(paid);
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("countryCard_de")));

    // The hint ends in " (Pro)." just for the free plan, so the result is compared with the
    // opposite of paid.
    QCOMPARE(text(QStringLiteral("locationsHint")).endsWith(QStringLiteral(" (Pro).")), !paid);
    QCOMPARE(shown(QStringLiteral("countryExpand_de")), paid);
    // A single server is never expandable.
    QVERIFY(!shown(QStringLiteral("countryExpand_nl")));
    // On both plans the server rows stay away until a card is expanded.
    QVERIFY(!shown(QStringLiteral("serverRow_de-1")));

    // Both plans can pick a country.
    click(QStringLiteral("countryHeader_nl"));
    QTRY_COMPARE(storedSelection(), (QJsonObject{{"country", "nl"}}));
}

void TestRoutesScreens::choosingAServerStoresIt()
{
    signIn(true);
    openRoutes();
    // No wait for the card is needed, as click() waits for the button to appear.
    click(QStringLiteral("countryExpand_de"));
    QTRY_VERIFY(shown(QStringLiteral("serverRow_de-2")));
    QCOMPARE(text(QStringLiteral("serverTitle_de-1")), QStringLiteral("fra-1.example"));
    QCOMPARE(text(QStringLiteral("serverSubtitle_de-1")), QStringLiteral("Frankfurt"));
    QCOMPARE(text(QStringLiteral("serverTitle_de-2")), QStringLiteral("127.0.0.1"));
    QCOMPARE(text(QStringLiteral("serverSubtitle_de-2")), QStringLiteral("Frankfurt · law CH"));

    click(QStringLiteral("serverRow_de-2"));
    QTRY_VERIFY(shown(QStringLiteral("serverCheck_de-2")));
    QVERIFY(!shown(QStringLiteral("serverCheck_de-1")));
    // The server is chosen, not the whole country.
    QVERIFY(!shown(QStringLiteral("countryCheck_de")));
    // The border marks the card that holds the choice, even though the check mark is on the
    // server's row.
    QCOMPARE(read(QStringLiteral("countryCard_de"), "border.color").value<QColor>(), kGreen);
    // A server is stored together with its city and country, three keys against the single one for
    // a whole country.
    QCOMPARE(storedSelection(), (QJsonObject{{"country", "de"}, {"city", "Frankfurt"}, {"server", "de-2"}}));
    QTRY_COMPARE(snackbar(QStringLiteral("routesSnackbar")), QStringLiteral("127.0.0.1:1002 — applies on connect"));

    // The configuration request carries the choice.
    QTRY_COMPARE(m_server.lastRequest(QStringLiteral("/api/v1/me/config"))
                     .value("query")
                     .toObject()
                     .value("server_id")
                     .toString(),
                 QStringLiteral("de-2"));

    // Collapsing hides the rows.
    click(QStringLiteral("countryExpand_de"));
    QTRY_VERIFY(!shown(QStringLiteral("serverRow_de-2")));
}

// A choice fetches the configuration twice (the account's own fetch for the
// new place, and the view's before it reconnects). "second answer late":
// the first answer moves the tunnel and that move has ended before the
// second answer arrives; the tunnel must still be restarted only once.
void TestRoutesScreens::choosingWhileConnectedReconnectsSilently_data()
{
    QTest::addColumn<bool>("secondAnswerLate");
    QTest::newRow("answers together") << false;
    QTest::newRow("second answer late") << true;
}

void TestRoutesScreens::choosingWhileConnectedReconnectsSilently()
{
    QFETCH(bool, secondAnswerLate);
    signIn(true);
    TunnelProvider &tunnel = m_rig->app->tunnel();
    // The tunnel can be connected only once the account's nodes have arrived and been turned into
    // a configuration.
    QTRY_VERIFY2(tunnel.activeConfig().has_value(), "the account's nodes became configurations");
    AwaitTask::run(tunnel.connectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Connected);
    // The delays are added after connecting, so that the fetches made while signing in do not use
    // them up. Each rule serves one request: the first waits 1 ms, the second 1500 ms.
    if (secondAnswerLate) {
        // The first matching rule takes a request: the first one passes
        // almost at once, the next one waits.
        m_server.delay(QStringLiteral("/api/v1/me/config"), 1, 1);
        m_server.delay(QStringLiteral("/api/v1/me/config"), 1500, 1);
    }
    QSignalSpy accountChanges(&m_rig->app->account(), &AccountProvider::changed);
    // The connect above has already been counted, so the checks below work with the difference
    // from here.
    const int starts = m_core.callCount("HalvexStartDesktopVPN");
    const int stops = m_core.callCount("HalvexStopTunnel");

    openRoutes();
    click(QStringLiteral("countryHeader_de"));
    QTRY_COMPARE(m_core.callCount("HalvexStartDesktopVPN"), starts + 1);
    // The number of stops is left open and only has to grow; it is the number of starts that shows
    // how often the tunnel was restarted.
    QVERIFY(m_core.callCount("HalvexStopTunnel") > stops);
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    if (secondAnswerLate) {
        // The late request has reached the emulator once no rule of it is left;
        // its answer (unconditional: the choice dropped the tag) is applied
        // next, and whatever it sets off has begun by then.
        const auto configRulesLeft = [this] {
            const QJsonArray rules = m_server.call("GET", QStringLiteral("/__control/faults")).value("rules").toArray();
            return std::count_if(rules.begin(), rules.end(), [](const QJsonValue &rule) {
                return rule.toObject().value("path").toString() == QStringLiteral("/api/v1/me/config");
            });
        };
        QTRY_COMPARE(configRulesLeft(), 0);
        // Counted while the late answer is still on its way, so the next change of the account
        // marks its delivery.
        const int deliveries = accountChanges.count();
        QTRY_VERIFY(accountChanges.count() > deliveries);
        QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
        // The point of this row: the second answer has been applied and the tunnel was not started
        // again for it.
        QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), starts + 1);
    }
    QCOMPARE(storedSelection(), (QJsonObject{{"country", "de"}}));
    // While connected, the choice takes effect directly, so the "applies on connect" message must
    // not appear.
    QCOMPARE(snackbar(QStringLiteral("routesSnackbar")), QString());
}

// A fetch that went out before the user chose a country answers after the
// choice has been applied: its nodes belong to the former place and must
// neither move the tunnel back nor replace the chosen place's configuration.
void TestRoutesScreens::lateAnswerForTheFormerPlaceIsDropped()
{
    signIn(true);
    TunnelProvider &tunnel = m_rig->app->tunnel();
    QTRY_VERIFY(tunnel.activeConfig().has_value());
    // Waits for the client's event stream to open, so that the fetch belonging to it is over and
    // does not take one of the delays set below.
    QTRY_COMPARE(m_server.call("GET", QStringLiteral("/__control/streams")).value("open").toInt(), 1);
    AwaitTask::run(tunnel.connectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Connected);
    // Kept to show later that the choice moved the tunnel to another server.
    const QString formerServer = tunnel.activeConfig()->server;
    const int starts = m_core.callCount("HalvexStartDesktopVPN");

    // Setting the same place again drops the tag and fetches; the fetch
    // after it is unconditional too and is the one held back, so its answer
    // (200, for the automatic place) lands after the choice below.
    m_server.delay(QStringLiteral("/api/v1/me/config"), 1, 1);
    m_server.delay(QStringLiteral("/api/v1/me/config"), 1500, 1);
    AccountProvider &account = m_rig->app->account();
    account.setLocationSelection(LocationSelection{});
    // A QCoro task starts running when it is called, so the request goes out now. The task is kept
    // to be awaited at the end, when its answer must have been dealt with.
    QCoro::Task<void> formerPlaceFetch = account.refreshConfig();
    const auto configRulesLeft = [this] {
        const QJsonArray rules = m_server.call("GET", QStringLiteral("/__control/faults")).value("rules").toArray();
        return std::count_if(rules.begin(), rules.end(), [](const QJsonValue &rule) {
            return rule.toObject().value("path").toString() == QStringLiteral("/api/v1/me/config");
        });
    };
    // Both rules are used up, so the held request reached the emulator before the country is
    // chosen and therefore asks for the former place.
    QTRY_COMPARE(configRulesLeft(), 0);
    openRoutes();
    click(QStringLiteral("countryHeader_de"));
    QTRY_COMPARE(m_core.callCount("HalvexStartDesktopVPN"), starts + 1);
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    const QString chosenServer = tunnel.activeConfig()->server;
    // If both places led to the same server, the checks after the late answer could not tell
    // whether the tunnel had moved back.
    QVERIFY(chosenServer != formerServer);
    const QJsonValue chosenNodes = account.config()->value("nodes");

    // Awaiting the task makes sure the late answer has come in before the state is compared. Tasks
    // can only be moved, hence std::move.
    AwaitTask::run(std::move(formerPlaceFetch));
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    QCOMPARE(tunnel.activeConfig()->server, chosenServer);
    QCOMPARE(account.config()->value("nodes"), chosenNodes);
    // Still one start since the beginning: the late answer did not even cause a short reconnect to
    // the same server.
    QCOMPARE(m_core.callCount("HalvexStartDesktopVPN"), starts + 1);
}

// The account's configuration replaces the node the running tunnel uses:
// the client follows it and the connect screen says why the tunnel moved
// or stopped.
void TestRoutesScreens::accountChangeWhileConnectedIsShown_data()
{
    // An empty list of nodes stands for the withdrawn server, and the test uses just that to
    // decide which final state to expect.
    QTest::addColumn<QJsonArray>("nodes");
    QTest::addColumn<QString>("message");
    QTest::newRow("server replaced") << QJsonArray{QJsonObject{{"host", "127.0.0.1:40001"}}}
                                     << "Your account's server changed: reconnecting to 127.0.0.1:40001";
    QTest::newRow("server withdrawn") << QJsonArray{}
                                      << "The server you were connected to is no longer offered: disconnected";
}

void TestRoutesScreens::accountChangeWhileConnectedIsShown()
{
    QFETCH(QJsonArray, nodes);
    QFETCH(QString, message);
    signIn(true);
    TunnelProvider &tunnel = m_rig->app->tunnel();
    QTRY_VERIFY(tunnel.activeConfig().has_value());
    // The stream's catch-up fetch must not count as the change below.
    QTRY_COMPARE(m_server.call("GET", QStringLiteral("/__control/streams")).value("open").toInt(), 1);
    AwaitTask::run(tunnel.connectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Connected);
    // No message may be up before the change, so the one awaited below can be put down to it.
    QCOMPARE(snackbar(QStringLiteral("connectSnackbar")), QString());

    // Changes the account on the server only, with no call to the client: it has to notice by
    // itself. The name is that of the account signIn(true) uses.
    m_server.call("POST", QStringLiteral("/__control/accounts/config"),
                  QJsonObject{{"account", "demo@halvex.test"}, {"nodes", nodes}});
    QTRY_COMPARE(snackbar(QStringLiteral("connectSnackbar")), message);
    // With no node left the tunnel goes down; with a new one it has to end up connected to that
    // very address.
    if (nodes.isEmpty()) {
        QTRY_COMPARE(tunnel.state(), TunnelState::Disconnected);
    } else {
        QTRY_COMPARE(tunnel.activeConfig()->server, QStringLiteral("127.0.0.1:40001"));
        QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    }
}

void TestRoutesScreens::pingChips_data()
{
    // The rows sit on both sides of each limit: 79 and 80, 159 and 160. An invalid colour in the
    // "failed" row means that none of the three tones is allowed.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("fast") << "{\"latency_ms\":79}"
                          << "79 ms" << kGreen;
    QTest::newRow("fair from 80") << "{\"latency_ms\":80}"
                                  << "80 ms" << kAmber;
    QTest::newRow("fair to 159") << "{\"latency_ms\":159}"
                                 << "159 ms" << kAmber;
    QTest::newRow("slow from 160") << "{\"latency_ms\":160}"
                                   << "160 ms" << kRed;
    QTest::newRow("failed") << "{\"latency_ms\":-1,\"error\":\"refused\"}"
                            << "n/a" << QColor();
}

void TestRoutesScreens::pingChips()
{
    QFETCH(QString, answer);
    QFETCH(QString, chip);
    QFETCH(QColor, colour);
    // The same answer is given for each server, so a country's chip must show the same value as
    // its servers. How the country picks among different values is not covered here.
    m_core.setResult("HalvexTestConnection", answer.toUtf8().constData());
    signIn(true);
    openRoutes();
    click(QStringLiteral("countryExpand_de"));
    QTRY_VERIFY(shown(QStringLiteral("serverRow_de-1")));

    click(QStringLiteral("refreshPingsButton"));
    QTRY_VERIFY(shown(QStringLiteral("serverPing_de-1")));
    // The button becomes usable again when the pass is over, and only then is the map of results
    // complete.
    QTRY_COMPARE(read(QStringLiteral("refreshPingsButton"), "enabled").toBool(), true);
    QCOMPARE(read(QStringLiteral("refreshPingsButton"), "text").toString(), QStringLiteral("Refresh pings"));
    // Every server with an address; fr has none and is never tested.
    const QVariantMap pings = object(QStringLiteral("locationsModel"))->property("pings").toMap();
    // A QVariantMap returns its keys sorted, so the comparison does not depend on which test
    // finished first.
    QCOMPARE(pings.keys(), (QStringList{QStringLiteral("de-1"), QStringLiteral("de-2"), QStringLiteral("nl-1")}));

    QCOMPARE(read(QStringLiteral("serverPing_de-1"), "text").toString(), chip);
    const QColor tone = read(QStringLiteral("serverPing_de-1"), "tone").value<QColor>();
    if (colour.isValid()) {
        QCOMPARE(tone, colour);
        QVERIFY(shown(QStringLiteral("countryPing_de")));
        QCOMPARE(read(QStringLiteral("countryPing_de"), "text").toString(), chip);
    } else {
        QVERIFY(tone != kGreen && tone != kAmber && tone != kRed);
        // No country chip when every server failed.
        QVERIFY(!shown(QStringLiteral("countryPing_de")));
    }
    QVERIFY(!shown(QStringLiteral("countryPing_fr")));
}

void TestRoutesScreens::pingPassHoldsTheButton()
{
    signIn(true);
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("countryCard_de")));
    // Held before the click, so that the pass cannot end before the button's busy state has been
    // seen.
    m_core.hold("HalvexTestConnection");
    click(QStringLiteral("refreshPingsButton"));
    QTRY_COMPARE(read(QStringLiteral("refreshPingsButton"), "text").toString(), QStringLiteral("Pinging…"));
    QCOMPARE(read(QStringLiteral("refreshPingsButton"), "enabled").toBool(), false);

    // Lets the held tests finish, which must bring back both the label and the enabled state.
    m_core.release("HalvexTestConnection");
    QTRY_COMPARE(read(QStringLiteral("refreshPingsButton"), "text").toString(), QStringLiteral("Refresh pings"));
    QCOMPARE(read(QStringLiteral("refreshPingsButton"), "enabled").toBool(), true);
    QTRY_VERIFY(shown(QStringLiteral("countryPing_de")));
}

// Switching segments discards the view with its pings and expanded
// countries; a pass still running stores nothing afterwards.
void TestRoutesScreens::pingsGoWithTheView()
{
    signIn(true);
    openRoutes();
    click(QStringLiteral("countryExpand_de"));
    QTRY_VERIFY(shown(QStringLiteral("serverRow_de-1")));
    m_core.hold("HalvexTestConnection");
    click(QStringLiteral("refreshPingsButton"));
    // A disabled button shows that the pass is running, so the view is dropped in the middle of
    // it.
    QTRY_COMPARE(read(QStringLiteral("refreshPingsButton"), "enabled").toBool(), false);

    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("policiesView")));
    openSegment(0);
    QTRY_VERIFY(shown(QStringLiteral("countryCard_de")));
    // Released only after the new view is in place, so results from the old pass arrive while
    // there is a model they could wrongly end up in.
    m_core.release("HalvexTestConnection");
    // That nothing happens cannot be waited for, so the released calls get a fixed 200 ms to do
    // their worst.
    QTest::qWait(200);
    QVERIFY(!shown(QStringLiteral("serverRow_de-1")));
    QVERIFY(!shown(QStringLiteral("countryPing_de")));
    QVERIFY(object(QStringLiteral("locationsModel"))->property("pings").toMap().isEmpty());
    // The new view starts with a button of its own, not held by the pass that began in the old
    // one.
    QCOMPARE(read(QStringLiteral("refreshPingsButton"), "enabled").toBool(), true);
}

void TestRoutesScreens::catalogueFailureOffersRetry()
{
    // The working catalogue from init() has to go first, or it would be served in place of the
    // error.
    m_server.clearFaults();
    m_server.forceStatus(QStringLiteral("/api/v1/locations"), 500);
    signIn(true);
    openRoutes();
    QTRY_VERIFY(shown(QStringLiteral("locationsError")));
    QVERIFY(!shown(QStringLiteral("countryCard_de")));

    // The server recovers here, but the screen is expected to ask again through the button clicked
    // next.
    m_server.clearFaults();
    m_server.forceStatus(QStringLiteral("/api/v1/locations"), 200, -1, catalogue());
    click(QStringLiteral("locationsRetry"));
    QTRY_VERIFY(shown(QStringLiteral("countryCard_de")));
    QVERIFY(!shown(QStringLiteral("locationsError")));
}

// Checks only that the third segment brings up the DNS and IPv6 rows; their behaviour is not
// exercised here.
void TestRoutesScreens::networkSegmentShowsTheTunnelSettings()
{
    signIn(true);
    openRoutes();
    openSegment(2);
    QTRY_VERIFY(shown(QStringLiteral("networkView")));
    QCOMPARE(text(QStringLiteral("networkIntro")), QStringLiteral("Tunnel DNS resolver and IPv6."));
    QVERIFY(shown(QStringLiteral("dnsRow")));
    QVERIFY(shown(QStringLiteral("ipv6Row")));
}

void TestRoutesScreens::policySwitchCallsTheCore()
{
    // Three cases: streaming follows the server and its default action; ads is on at the server
    // but switched off by the user and set to "block"; banking has "tunnel" as its default.
    // insert() replaces the value category() has put in.
    QJsonObject blocked = category("ads", "Ads", 40, true, false);
    blocked.insert("action_override", "block");
    QJsonObject tunnelled = category("banking", "Banking", 3, true);
    tunnelled.insert("default_action", "tunnel");
    const QJsonArray categories{category("streaming", "Streaming", 12, true), blocked, tunnelled};
    // Set before signing in, so the app's first read of the status already has the categories.
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(true, "", 52, categories).toUtf8().constData());
    signIn(true);
    openRoutes();
    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("categorySwitch_streaming")));
    QCOMPARE(read(QStringLiteral("categorySwitch_streaming"), "checked").toBool(), true);
    // The user's override wins over the server.
    QCOMPARE(read(QStringLiteral("categorySwitch_ads"), "checked").toBool(), false);
    QVERIFY(!shown(QStringLiteral("noRulesText")));
    // The verdict follows the override, else the default action.
    QCOMPARE(childText(QStringLiteral("categoryRow_streaming"), QStringLiteral("verdictText")),
             QStringLiteral("direct"));
    QCOMPARE(childText(QStringLiteral("categoryRow_ads"), QStringLiteral("verdictText")), QStringLiteral("block"));
    QCOMPARE(childText(QStringLiteral("categoryRow_banking"), QStringLiteral("verdictText")), QStringLiteral("VPN"));

    click(QStringLiteral("categorySwitch_streaming"));
    QTRY_COMPARE(m_core.callCount("HalvexSetPolicyCategoryEnabled"), 1);
    // The recorded arguments are strings: the category's code, then "0" because the switch was on
    // and the click turns it off.
    QCOMPARE(m_core.lastArgs("HalvexSetPolicyCategoryEnabled"),
             (QStringList{QStringLiteral("streaming"), QStringLiteral("0")}));
}

void TestRoutesScreens::refusedPolicySwitchShowsTheKeptState()
{
    const QJsonArray categories{category("streaming", "Streaming", 12, true)};
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(true, "", 12, categories).toUtf8().constData());
    // A text as the result of this call is a refusal, and the text is the reason.
    m_core.setResult("HalvexSetPolicyCategoryEnabled", "bundle locked");
    signIn(true);
    openRoutes();
    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("categorySwitch_streaming")));
    click(QStringLiteral("categorySwitch_streaming"));
    QTRY_COMPARE(m_core.callCount("HalvexSetPolicyCategoryEnabled"), 1);
    // The status still lists the category as on, so the switch must return to on after the click
    // has moved it.
    QTRY_COMPARE(read(QStringLiteral("categorySwitch_streaming"), "checked").toBool(), true);
    // Only the routing rules screen reports the refusal.
    QCOMPARE(snackbar(QStringLiteral("routesSnackbar")), QString());
}

void TestRoutesScreens::directDomainDialog_data()
{
    // An empty "editing" stands for adding a rule, otherwise it names the domain to edit.
    // "domains" is the whole list expected afterwards, in order, starting from kept.example.
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QStringList>("domains");

    QTest::newRow("add, trimmed") << QString() << "  example.org " << false
                                  << QStringList{"kept.example", "example.org"};
    QTest::newRow("add with Enter") << QString() << "enter.example" << true
                                    << QStringList{"kept.example", "enter.example"};
    QTest::newRow("edit replaces") << "kept.example"
                                   << "changed.example" << false << QStringList{"changed.example"};
    QTest::newRow("blank changes nothing") << QString() << "   " << false << QStringList{"kept.example"};
    QTest::newRow("blank edit changes nothing") << "kept.example"
                                                << "" << true << QStringList{"kept.example"};
}

void TestRoutesScreens::directDomainDialog()
{
    QFETCH(QString, editing);
    QFETCH(QString, typed);
    QFETCH(bool, pressEnter);
    QFETCH(QStringList, domains);

    signIn(true);
    // Added through the provider, so each row starts with one rule to keep or to edit.
    m_rig->app->split().addExcludedDomain(QStringLiteral("kept.example"));
    openRoutes();
    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("domainRow_kept.example")));
    QVERIFY(!shown(QStringLiteral("noRulesText")));

    click(editing.isEmpty() ? QStringLiteral("addRuleButton") : QStringLiteral("editDomain_") + editing);
    QTRY_VERIFY(shown(QStringLiteral("directDomainField")));
    // The field starts with the edited domain, or empty when adding.
    QCOMPARE(text(QStringLiteral("directDomainField")), editing);
    // The dialog gives the field the focus by itself. The rows that press Return depend on it,
    // since the key goes to whatever has the focus.
    QTRY_VERIFY(item(QStringLiteral("directDomainField"))->hasActiveFocus());
    // Sets the whole text at once, replacing what was there, without any key events.
    QVERIFY(QQmlProperty::write(item(QStringLiteral("directDomainField")), QStringLiteral("text"), typed));
    if (pressEnter)
        QTest::keyClick(m_rig->window(), Qt::Key_Return);
    else
        click(QStringLiteral("directDomainSave"));

    // The dialog closes for blank input too; only the list tells whether something was saved.
    QTRY_VERIFY(!object(QStringLiteral("directDomainDialog"))->property("visible").toBool());
    // The comparison includes the order: a new domain goes to the end, and an edited one leaves no
    // trace of its old name.
    QCOMPARE(m_rig->app->split().excludedDomains(), domains);
    // Nothing to reconnect while the tunnel is down.
    QCOMPARE(snackbar(QStringLiteral("routesSnackbar")), QString());
    // Zero is exact here, as init() reset the counters and this test never connects.
    QCOMPARE(m_core.callCount("HalvexStopTunnel"), 0);
}

// Editing a domain without changing it re-adds it, and a tunnel that is up
// reconnects to apply it.
void TestRoutesScreens::directDomainWhileConnectedReconnects()
{
    signIn(true);
    m_rig->app->split().addExcludedDomain(QStringLiteral("kept.example"));
    TunnelProvider &tunnel = m_rig->app->tunnel();
    QTRY_VERIFY(tunnel.activeConfig().has_value());
    AwaitTask::run(tunnel.connectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Connected);
    // Taken after connecting, so the one further start expected below is the reconnect.
    const int starts = m_core.callCount("HalvexStartDesktopVPN");

    openRoutes();
    openSegment(1);
    click(QStringLiteral("editDomain_kept.example"));
    QTRY_VERIFY(shown(QStringLiteral("directDomainField")));
    click(QStringLiteral("directDomainSave"));
    QTRY_COMPARE(snackbar(QStringLiteral("routesSnackbar")), QStringLiteral("Reconnecting to apply…"));
    QTRY_COMPARE(m_core.callCount("HalvexStartDesktopVPN"), starts + 1);
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    // Saving an unchanged domain must not leave it in the list twice.
    QCOMPARE(m_rig->app->split().excludedDomains(), QStringList{QStringLiteral("kept.example")});
    // The connect carried the domain past the tunnel.
    QVERIFY(m_core.lastArgs("HalvexStartDesktopVPN").join(QString()).contains(QStringLiteral("kept.example")));
}

void TestRoutesScreens::noRulesYet()
{
    // An inactive policy without categories, and no direct domain yet: together these bring up the
    // text for an empty list.
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(false, "not_started", 0).toUtf8().constData());
    signIn(true);
    openRoutes();
    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("noRulesText")));
    QCOMPARE(text(QStringLiteral("noRulesText")),
             QStringLiteral("No rules yet. “+ rule” sends a domain straight past the VPN."));

    // A direct domain is a rule: the text goes and the row shows.
    m_rig->app->split().addExcludedDomain(QStringLiteral("direct.example"));
    // The row is waited for first; once it is there, the text must be gone as well.
    QTRY_VERIFY(shown(QStringLiteral("domainRow_direct.example")));
    QVERIFY(!shown(QStringLiteral("noRulesText")));
}

void TestRoutesScreens::routingRulesCounterAndReason_data()
{
    // The two reasons the screen knows have texts of their own, and another one, here
    // "fetch_failed", gets the general text. An active policy has no banner, so its text is empty.
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("banner");
    QTest::newRow("active") << true << QString() << QString();
    QTest::newRow("not started") << false << "not_started"
                                 << "Tunnel is not running — connect to load the policy bundle.";
    QTest::newRow("no url") << false << "no_url"
                            << "This server has no policy URL configured.";
    QTest::newRow("other") << false << "fetch_failed"
                           << "Policy subscription is inactive.";
}

void TestRoutesScreens::routingRulesCounterAndReason()
{
    QFETCH(bool, active);
    QFETCH(QString, reason);
    QFETCH(QString, banner);
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(active, reason, 120).toUtf8().constData());
    signIn(true);
    // The demo account keeps personal rules of its own on the server.
    QTRY_VERIFY(!m_rig->app->policy().personal().isEmpty());
    // Read from the provider and not written down as a number, so the test does not depend on how
    // many rules the demo account has.
    const qint64 personal = m_rig->app->policy().personal().size();

    openRoutingRules();
    // The counter adds the two sources: with 120 rules in the bundle and, say, 3 personal ones it
    // shows 123. It does so even while the policy is inactive.
    QTRY_COMPARE(text(QStringLiteral("rulesCounterValue")), QString::number(120 + personal));
    QCOMPARE(shown(QStringLiteral("policyReasonBanner")), !active);
    if (!active)
        QCOMPARE(text(QStringLiteral("policyReasonText")), banner);
    // An inactive policy is a known state and not an error, so the error banner stays hidden.
    QVERIFY(!shown(QStringLiteral("policyErrorBanner")));
    QVERIFY(shown(QStringLiteral("noCategoriesText")));
}

void TestRoutesScreens::routingRulesRuleCounts()
{
    // "one" and "two" have no override and show the singular and the plural. "none" has no rules
    // and an override to off, although the server has it on.
    const QJsonArray categories{category("one", "One", 1, true), category("two", "Two", 2, false),
                                category("none", "", 0, true, false)};
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(true, "", 3, categories).toUtf8().constData());
    signIn(true);
    openRoutingRules();
    QTRY_VERIFY(shown(QStringLiteral("categoryRules_one")));
    QCOMPARE(text(QStringLiteral("categoryRules_one")), QStringLiteral("1 rule"));
    QCOMPARE(text(QStringLiteral("categoryRules_two")), QStringLiteral("2 rules"));
    QCOMPARE(text(QStringLiteral("categoryRules_none")), QStringLiteral("0 rules"));
    // Only an override can be cleared.
    QVERIFY(!shown(QStringLiteral("clearOverride_one")));
    QVERIFY(shown(QStringLiteral("clearOverride_none")));
    QCOMPARE(read(QStringLiteral("categoryToggle_none"), "checked").toBool(), false);

    click(QStringLiteral("clearOverride_none"));
    QTRY_COMPARE(m_core.callCount("HalvexClearPolicyCategoryOverride"), 1);
    // Clearing passes only the category's code, with no state, since the server's setting applies
    // again afterwards.
    QCOMPARE(m_core.lastArgs("HalvexClearPolicyCategoryOverride"), QStringList{QStringLiteral("none")});
}

void TestRoutesScreens::routingRulesToggleFailureIsShown()
{
    const QJsonArray categories{category("streaming", "Streaming", 5, true)};
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(true, "", 5, categories).toUtf8().constData());
    m_core.setResult("HalvexSetPolicyCategoryEnabled", "bundle locked");
    signIn(true);
    openRoutingRules();
    QTRY_COMPARE(read(QStringLiteral("categoryToggle_streaming"), "checked").toBool(), true);
    click(QStringLiteral("categoryToggle_streaming"));
    // Unlike the switch in the routes section, this one reports the refusal, with the core's text
    // at the end of the message.
    QTRY_COMPARE(snackbar(QStringLiteral("routingSnackbar")), QStringLiteral("Toggle failed: bundle locked"));
    QCOMPARE(m_core.lastArgs("HalvexSetPolicyCategoryEnabled"),
             (QStringList{QStringLiteral("streaming"), QStringLiteral("0")}));
    // The core kept the category on: so does the switch, and it still
    // follows the core's state afterwards.
    QCOMPARE(read(QStringLiteral("categoryToggle_streaming"), "checked").toBool(), true);
    const QJsonArray off{category("streaming", "Streaming", 5, false)};
    // Now the core itself says the category is off. Changed only after the refusal has been
    // checked, so the switch going off here can come only from the status.
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(true, "", 5, off).toUtf8().constData());
    click(QStringLiteral("routingRulesRefresh"));
    QTRY_COMPARE(read(QStringLiteral("categoryToggle_streaming"), "checked").toBool(), false);
}

void TestRoutesScreens::routingRulesRefreshFetchesTheBundle()
{
    signIn(true);
    openRoutingRules();
    // Opening the screen may have fetched already, so only the fetch caused by the button is
    // counted.
    const int fetches = m_core.callCount("HalvexRefreshPolicy");
    click(QStringLiteral("routingRulesRefresh"));
    QTRY_COMPARE(m_core.callCount("HalvexRefreshPolicy"), fetches + 1);
}

void TestRoutesScreens::unreadablePolicyShowsBothBanners()
{
    m_core.setResult("HalvexGetPolicyStatus", "not a status");
    signIn(true);
    openRoutingRules();
    QTRY_VERIFY(shown(QStringLiteral("policyErrorBanner")));
    // Only the prefix is compared, because the rest is the parser's own wording.
    QVERIFY(text(QStringLiteral("policyErrorText")).startsWith(QStringLiteral("parse: ")));
    QVERIFY(shown(QStringLiteral("policyReasonBanner")));
    // A status that cannot be read leaves the policy counted as inactive with no known reason,
    // hence the general text next to the error.
    QCOMPARE(text(QStringLiteral("policyReasonText")), QStringLiteral("Policy subscription is inactive."));
}

void TestRoutesScreens::personalRules()
{
    signIn(true);
    PolicyProvider &policy = m_rig->app->policy();
    QTRY_VERIFY(!policy.personal().isEmpty());
    // Taken from the server's list, so the duplicate below is a real one whatever the demo account
    // holds.
    const QString existing = policy.personal().first().domain;
    openRoutingRules();
    click(QStringLiteral("personalTab"));
    QTRY_VERIFY(shown(QStringLiteral("personalDomainField")));
    QQuickItem *field = item(QStringLiteral("personalDomainField"));

    // Blank input.
    QVERIFY(QQmlProperty::write(field, QStringLiteral("text"), QStringLiteral("   ")));
    // Only white space counts as empty input, so nothing is added and the message asks for a
    // domain.
    click(QStringLiteral("personalAddButton"));
    QTRY_COMPARE(snackbar(QStringLiteral("routingSnackbar")), QStringLiteral("Enter a domain"));

    // A domain already listed, whatever its case.
    QVERIFY(QQmlProperty::write(field, QStringLiteral("text"), existing.toUpper()));
    click(QStringLiteral("personalAddButton"));
    QTRY_COMPARE(snackbar(QStringLiteral("routingSnackbar")), QStringLiteral("Domain already in the list"));
    // A refused entry stays in the field as typed, so the user can correct it.
    QCOMPARE(text(QStringLiteral("personalDomainField")), existing.toUpper());

    // A new one with the "block" action, stored on the server; the field
    // clears, the action stays.
    QQuickItem *actions = item(QStringLiteral("personalActionBox"));
    // Index 2 is the "block" entry, as the stored rule's action confirms below.
    QVERIFY(QQmlProperty::write(actions, QStringLiteral("currentIndex"), 2));
    // Blanks and capitals are there on purpose: " New.Example " has to be stored as new.example.
    QVERIFY(QQmlProperty::write(field, QStringLiteral("text"), QStringLiteral(" New.Example ")));
    // The click on the add button may have taken the focus, and Return has to reach the field.
    field->forceActiveFocus();
    QTest::keyClick(m_rig->window(), Qt::Key_Return);
    QTRY_VERIFY(shown(QStringLiteral("personalRule_new.example")));
    QTRY_COMPARE(text(QStringLiteral("personalDomainField")), QString());
    QCOMPARE(read(QStringLiteral("personalActionBox"), "currentIndex").toInt(), 2);
    QCOMPARE(policy.personal().last().action, QStringLiteral("block"));
    // The rule appearing in the list is not enough: the last policy request must have carried it
    // to the server.
    QTRY_VERIFY(m_server.lastRequest(QStringLiteral("/api/v1/me/policy"))
                    .value("body")
                    .toString()
                    .contains(QStringLiteral("new.example")));

    click(QStringLiteral("removePersonal_new.example"));
    QTRY_VERIFY(!shown(QStringLiteral("personalRule_new.example")));
    const QList<PersonalRule> left = policy.personal();
    // Checks the provider's list too, since the row could vanish from the screen alone.
    QVERIFY(std::none_of(left.cbegin(), left.cend(),
                         [](const PersonalRule &rule) { return rule.domain == QStringLiteral("new.example"); }));
}

void TestRoutesScreens::personalActionListOpensAtItsBox_data()
{
    // Persian stands for the languages written from right to left, where the layout is mirrored.
    QTest::addColumn<QString>("language");
    QTest::addRow("left to right") << QStringLiteral("en");
    QTest::addRow("right to left") << QStringLiteral("fa");
}

// The action drop-down opens over its box, inside the window, in both
// directions of text.
void TestRoutesScreens::personalActionListOpensAtItsBox()
{
    QFETCH(QString, language);
    // Set before signIn(), which starts the app, so the window comes up in this language.
    m_rig->prefs.setString(LocaleProvider::kLocaleKey, language);
    signIn(true);
    openRoutingRules();
    click(QStringLiteral("personalTab"));
    QTRY_VERIFY(shown(QStringLiteral("personalActionBox")));
    QVERIFY(m_rig->settled());
    click(QStringLiteral("personalActionBox"));
    QObject *box = item(QStringLiteral("personalActionBox"));
    auto *popup = box->property("popup").value<QObject *>();
    QVERIFY(popup);
    // A popup counts as opened only when its opening transition has ended; measured earlier, its
    // place and size could still be changing.
    QTRY_VERIFY(popup->property("opened").toBool());
    QVERIFY(m_rig->settled());
    // The popup itself is not an item and has no scene position, so its content item is measured.
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(list && list->width() > 0);
    // From here on this rectangle hides the member function shown() within the test.
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF window(QPointF(0, 0), m_rig->window()->size());
    QVERIFY2(window.contains(shown), qPrintable(QStringLiteral("list at %1,%2 %3x%4")
                                                    .arg(shown.x())
                                                    .arg(shown.y())
                                                    .arg(shown.width())
                                                    .arg(shown.height())));
    auto *boxItem = qobject_cast<QQuickItem *>(box);
    const QRectF boxRect = boxItem->mapRectToScene(QRectF(0, 0, boxItem->width(), boxItem->height()));
    // Being inside the window is not enough: a list placed at the opposite side would pass that
    // check, so it must also touch its box.
    QVERIFY2(shown.intersects(boxRect),
             qPrintable(QStringLiteral("list at x %1, its box at x %2").arg(shown.x()).arg(boxRect.x())));
}

void TestRoutesScreens::closingRoutingRulesStopsPolling()
{
    signIn(true);
    PolicyProvider &policy = m_rig->app->policy();
    QVERIFY(policy.polling());
    // Converted to milliseconds because QCOMPARE needs the same type on both sides.
    QCOMPARE(policy.pollInterval(), std::chrono::milliseconds(std::chrono::seconds(10)));
    openRoutingRules();
    // While the routing rules are open the status is polled twice as often, every 5 seconds
    // instead of 10.
    QTRY_COMPARE(policy.pollInterval(), std::chrono::milliseconds(std::chrono::seconds(5)));
    QVERIFY(policy.polling());

    click(QStringLiteral("routingRulesBack"));
    QTRY_VERIFY(!item(QStringLiteral("routingRulesScreen")));
    // Closing the screen ends the polling altogether; it does not return to the 10 seconds from
    // before.
    QVERIFY(!policy.polling());
    QVERIFY(shown(QStringLiteral("policiesView")));
}

void TestRoutesScreens::russianTexts()
{
    m_rig->prefs.setString(LocaleProvider::kLocaleKey, QStringLiteral("ru"));
    // The counts pick the three Russian plural forms: 21 takes the singular form, 3 the one for
    // few, and 11 the one for many although it also ends in 1.
    const QJsonArray categories{category("one", "Одна", 21, true), category("few", "Три", 3, true),
                                category("many", "Пять", 11, true)};
    m_core.setResult("HalvexGetPolicyStatus", policyStatus(false, "not_started", 0, categories).toUtf8().constData());
    signIn(true);
    openRoutes();
    QTRY_COMPARE(text(QStringLiteral("routesTitle")), QStringLiteral("Маршруты"));
    QTRY_VERIFY(shown(QStringLiteral("countryNodes_de")));
    QCOMPARE(text(QStringLiteral("countryNodes_de")), QStringLiteral("2 узлов"));
    QVERIFY(text(QStringLiteral("locationsHint")).startsWith(QStringLiteral("Тап по стране")));
    // The account is on the paid plan, so the hint does not mention it.
    QVERIFY(!text(QStringLiteral("locationsHint")).contains(QStringLiteral("Pro")));

    click(QStringLiteral("countryHeader_nl"));
    // The message uses the country's code as it came from the catalogue, in lower case, in this
    // language too.
    QTRY_COMPARE(snackbar(QStringLiteral("routesSnackbar")), QStringLiteral("nl — применится при подключении"));

    openSegment(1);
    QTRY_VERIFY(shown(QStringLiteral("policiesView")));
    click(QStringLiteral("expertButton"));
    QTRY_VERIFY(shown(QStringLiteral("routingRulesScreen")));
    QTRY_COMPARE(text(QStringLiteral("categoryRules_one")), QStringLiteral("21 правило"));
    QCOMPARE(text(QStringLiteral("categoryRules_few")), QStringLiteral("3 правила"));
    QCOMPARE(text(QStringLiteral("categoryRules_many")), QStringLiteral("11 правил"));
    QCOMPARE(text(QStringLiteral("policyReasonText")),
             QStringLiteral("Туннель не запущен — подключитесь, чтобы подгрузить политику."));
}

// Provides main() and runs the slots. The class is declared in a source file, so the code moc
// generates for it is included below, after the class it needs.
QTEST_MAIN(TestRoutesScreens)
#include "tst_routes_screens.moc"
