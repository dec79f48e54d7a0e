// SPDX-License-Identifier: MIT
// The main screen as a signed-in user sees it, driven through the window
// with the real holders on the fake core.
#include "AppLocalizations.h"
#include "services/account/AccountProvider.h"
#include "services/locale/LocaleProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AwaitTask.h"
#include "support/FakeCore.h"
#include "support/ItemTree.h"
#include "support/UiAppRig.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// HalvexGetStats answer for a tunnel that is up: both connected and conn_state say so. Tests that
// wait for TunnelState::Connected install it before they connect.
const char *kConnectedSample =
    "{\"bytes_up\":100,\"bytes_down\":2048,\"connected\":true,\"conn_state\":\"connected\","
    "\"active_streams\":1,\"connection_count\":1,\"kill_switch\":false,\"uptime_seconds\":1}";
}

class TestMainScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutConfigurationsPowerOpensRoutes();
    void stripWhileConnectingCancelsAndHidesOnceConnected();
    void failedConnectTellsWhyWithoutCoveringTitles_data();
    void failedConnectTellsWhyWithoutCoveringTitles();
    void killSwitchBannerDisablesTheSetting();
    void coreAnswersAreWordedByTheirCode_data();
    void coreAnswersAreWordedByTheirCode();
    void coreThatCannotWorkIsNamedAtStartAndOnConnect_data();
    void coreThatCannotWorkIsNamedAtStartAndOnConnect();
    void uptimeTicksOnlyWhileTheWindowCanBeSeen();
    void layoutChangesKeepThePagesInStep();
    void narrowPagesShowTheSelectedSection_data();
    void narrowPagesShowTheSelectedSection();
    void russianUsesInlineTextsAndTheRussianTable();
    void farsiLaysTheWindowOutRightToLeft();

private:
    void seedConfig(const QString &server);
    void startApp();
    QQuickItem *item(const QString &name) const;
    // An item that is not found gives an invalid QVariant, which converts to false, 0 or an empty
    // string. A check that something is not visible therefore also holds when no item of that name
    // exists.
    QVariant read(const QString &name, const char *property) const
    {
        QQuickItem *found = item(name);
        return found ? QQmlProperty::read(found, QString::fromLatin1(property)) : QVariant();
    }
    void click(const QString &name);

    // A new rig on a core library of the test's choice (the fake core by
    // default), signed in with a stored session.
    void makeRig(const QString &coreLibrary = QStringLiteral("halvex_fakecore"),
                 const QString &coreFolder = QStringLiteral("/nonexistent"));

    FakeCore m_core;
    // Where a test puts a core library of its own.
    QTemporaryDir m_coreFolder;
    std::unique_ptr<UiAppRig> m_rig;
};

void TestMainScreen::makeRig(const QString &coreLibrary, const QString &coreFolder)
{
    m_rig.reset();
    m_rig = std::make_unique<UiAppRig>(coreLibrary, coreFolder);
    // Nothing listens on the discard port: account calls fail as network
    // errors and the stored session stays.
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    m_rig->seedSession();
}

void TestMainScreen::init()
{
    m_core.reset();
    makeRig();
}

void TestMainScreen::cleanup()
{
    // A core call a failed test left held must not outlive it.
    m_core.reset();
    m_rig->app.reset();
    QVERIFY(drainCoreCalls());
    m_rig.reset();
}

void TestMainScreen::seedConfig(const QString &server)
{
    TunnelConfig config;
    config.server = server;
    m_rig->prefs.setString(QStringLiteral("saved_configs"),
                           QStringLiteral("[") + config.toJson() + QStringLiteral("]"));
}

void TestMainScreen::startApp()
{
    QVERIFY(m_rig->start());
    QTRY_VERIFY(item(QStringLiteral("mainScreen")));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

QQuickItem *TestMainScreen::item(const QString &name) const
{
    QList<QQuickItem *> items;
    collectItems(m_rig->window()->contentItem(), name, items);
    const auto popupItems = m_rig->window()->findChildren<QQuickItem *>(name);
    for (QQuickItem *extra : popupItems) {
        if (!items.contains(extra))
            items.append(extra);
    }
    for (QQuickItem *candidate : std::as_const(items)) {
        if (candidate->isVisible())
            return candidate;
    }
    return items.isEmpty() ? nullptr : items.first();
}

void TestMainScreen::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target, qPrintable(name));
    QTRY_VERIFY(target->isVisible() && target->width() > 0);
    // An item that has just appeared (the status strip) is placed by its
    // layout's next polish; until then its centre is not where it will be.
    QVERIFY(QQuickTest::qWaitForPolish(m_rig->window()));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre.toPoint());
}

void TestMainScreen::withoutConfigurationsPowerOpensRoutes()
{
    startApp();
    QCOMPARE(read(QStringLiteral("regionLabel"), "text").toString(), QStringLiteral("Choose location"));
    QCOMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 0);
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 1);
    QCOMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);
    QCOMPARE(m_core.callCount("HalvexStartDesktopVPN") + m_core.callCount("HalvexStartTunnel"), 0);
}

void TestMainScreen::stripWhileConnectingCancelsAndHidesOnceConnected()
{
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    click(QStringLiteral("railDestination2"));
    QTRY_COMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 2);
    QVERIFY(!read(QStringLiteral("connectionStatusStrip"), "visible").toBool());

    // The core is slow to start: the strip shows the attempt.
    m_core.hold("HalvexStartDesktopVPN");
    m_core.hold("HalvexStartTunnel");
    m_rig->app->tunnel().connectFromUi();
    QTRY_VERIFY(read(QStringLiteral("connectionStatusStrip"), "visible").toBool());
    const QString text = read(QStringLiteral("statusStripText"), "text").toString();
    QVERIFY2(text.startsWith(QStringLiteral("Connecting...")) && text.contains(QStringLiteral("de1.example:443")),
             qPrintable(text));
    QCOMPARE(read(QStringLiteral("statusStripAction"), "text").toString(), QStringLiteral("Cancel"));
    click(QStringLiteral("statusStripAction"));
    // The cancel waits for the start the core is still busy with.
    m_core.release("HalvexStartDesktopVPN");
    m_core.release("HalvexStartTunnel");
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);
    QVERIFY(!read(QStringLiteral("connectionStatusStrip"), "visible").toBool());

    m_core.setResult("HalvexGetStats", kConnectedSample);
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->app->tunnel().state(), TunnelState::Connected, 5000);
    QVERIFY(!read(QStringLiteral("connectionStatusStrip"), "visible").toBool());
}

void TestMainScreen::failedConnectTellsWhyWithoutCoveringTitles_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("title");
    const QList<std::pair<QString, QSize>> sizes{{QStringLiteral("wide"), QSize(1000, 640)},
                                                 {QStringLiteral("narrow"), QSize(360, 560)}};
    for (const auto &[layout, size] : sizes) {
        QTest::addRow("%s servers", qPrintable(layout)) << size << 0 << QString();
        QTest::addRow("%s routes", qPrintable(layout)) << size << 1 << QStringLiteral("routesTitle");
        QTest::addRow("%s account", qPrintable(layout)) << size << 2 << QStringLiteral("accountTitle");
        QTest::addRow("%s settings", qPrintable(layout)) << size << 3 << QStringLiteral("settingsTitle");
    }
}

// Guards the reason of a failed connect: on the servers section under the
// status line (no strip is shown there), on the others in the strip, which
// takes its own room above the page instead of lying over its title.
void TestMainScreen::failedConnectTellsWhyWithoutCoveringTitles()
{
    QFETCH(QSize, size);
    QFETCH(int, section);
    QFETCH(QString, title);
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    m_rig->window()->resize(size);
    QTRY_COMPARE(read(QStringLiteral("mainScreen"), "wide").toBool(), size.width() >= 720);
    QObject *main = item(QStringLiteral("mainScreen"));
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section)));
    QTRY_COMPARE(main->property("selectedIndex").toInt(), section);

    m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
    m_core.setResult("HalvexStartTunnel", "handshake failed");
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Error);
    QVERIFY(QQuickTest::qWaitForPolish(m_rig->window()));

    if (section == 0) {
        QTRY_VERIFY(read(QStringLiteral("connectFailureReason"), "visible").toBool());
        QCOMPARE(read(QStringLiteral("connectFailureReason"), "text").toString(), QStringLiteral("handshake failed"));
        QVERIFY(!read(QStringLiteral("connectionStatusStrip"), "visible").toBool());
        return;
    }
    QQuickItem *strip = item(QStringLiteral("connectionStatusStrip"));
    QVERIFY(strip);
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(read(QStringLiteral("statusStripText"), "text").toString(), QStringLiteral("handshake failed"));
    // The section's page slides in (narrow) and lays itself out.
    QQuickItem *heading = nullptr;
    QTRY_VERIFY((heading = item(title)) && heading->isVisible() && heading->mapToScene(QPointF(0, 0)).x() >= 0
                && heading->mapToScene(QPointF(0, 0)).x() < size.width());
    QVERIFY(QQuickTest::qWaitForPolish(m_rig->window()));
    const QRectF stripRect = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()));
    const QRectF titleRect = heading->mapRectToScene(QRectF(0, 0, heading->width(), heading->height()));
    QVERIFY2(!stripRect.intersects(titleRect), qPrintable(QStringLiteral("strip %1,%2 %3x%4, title %5,%6 %7x%8")
                                                              .arg(stripRect.x())
                                                              .arg(stripRect.y())
                                                              .arg(stripRect.width())
                                                              .arg(stripRect.height())
                                                              .arg(titleRect.x())
                                                              .arg(titleRect.y())
                                                              .arg(titleRect.width())
                                                              .arg(titleRect.height())));
}

void TestMainScreen::coreAnswersAreWordedByTheirCode_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addRow("permission code")
        << QByteArray("no_network_permission")
        << QStringLiteral("Network access is disabled for Halvex. Open Settings → Apps → Halvex → Permissions → "
                          "Network and turn it on.");
    QTest::addRow("sentence") << QByteArray("handshake failed") << QStringLiteral("handshake failed");
    // Only the bare code is worded: a sentence that names it is the core's.
    QTest::addRow("code in a sentence") << QByteArray("no_network_permission denied")
                                        << QStringLiteral("no_network_permission denied");
}

// Guards the screens' switch on the error's code: the core's code is told
// in the user's words under the button and in the strip alike, any other
// answer as the core wrote it.
void TestMainScreen::coreAnswersAreWordedByTheirCode()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    m_core.setResult("HalvexStartDesktopVPN", answer.constData());
    m_core.setResult("HalvexStartTunnel", answer.constData());
    click(QStringLiteral("powerButton"));
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Error);
    QTRY_VERIFY(read(QStringLiteral("connectFailureReason"), "visible").toBool());
    QCOMPARE(read(QStringLiteral("connectFailureReason"), "text").toString(), expected);

    click(QStringLiteral("railDestination2"));
    QTRY_COMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 2);
    QTRY_VERIFY(read(QStringLiteral("connectionStatusStrip"), "visible").toBool());
    QCOMPARE(read(QStringLiteral("statusStripText"), "text").toString(), expected);
}

// Guards the idle cost of a hidden window (the uptime redrawn every second
// for nobody) and the uptime's return: it is current again at once.
void TestMainScreen::coreThatCannotWorkIsNamedAtStartAndOnConnect_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("fileContent");
    QTest::addColumn<QString>("expected");
    QTest::addRow("missing") << QStringLiteral("halvex_absent_in_ui_test") << QByteArray()
                             << QStringLiteral("The VPN core couldn't be loaded, so connecting isn't possible: "
                                               "Cannot load library libhalvex_absent_in_ui_test.so");
    QTest::addRow("not a library") << QStringLiteral("halvex_not_a_library") << QByteArray(4096, 'x')
                                   << QStringLiteral("invalid ELF header");
    QTest::addRow("lacking exports") << QStringLiteral("halvex_fakecore_partial") << QByteArray()
                                     << QStringLiteral("The VPN core couldn't be loaded, so connecting isn't "
                                                       "possible: it lacks HalvexGetStats, HalvexTestConnectionFull");
}

// Guards against a core that cannot work while the window looks ready:
// the connect screen says so from the start, with the loader's reason or
// the missing functions, and every press of the power button ends in that
// reason without reaching the core.
void TestMainScreen::coreThatCannotWorkIsNamedAtStartAndOnConnect()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, expected);
    if (!fileContent.isEmpty()) {
        QFile file(m_coreFolder.filePath(QStringLiteral("lib%1.so").arg(library)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    makeRig(library, m_coreFolder.path());
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();

    QTRY_VERIFY(read(QStringLiteral("coreProblemBanner"), "visible").toBool());
    const QString shown = read(QStringLiteral("coreProblemText"), "text").toString();
    QVERIFY2(shown.contains(expected), qPrintable(shown));
    for (int press = 0; press < 2; ++press) {
        click(QStringLiteral("powerButton"));
        QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Error);
        QTRY_VERIFY(read(QStringLiteral("connectFailureReason"), "visible").toBool());
        // Short under the button: the banner above holds the details.
        QCOMPARE(read(QStringLiteral("connectFailureReason"), "text").toString(),
                 QStringLiteral("The VPN core couldn't be loaded, so connecting isn't possible."));
        QVERIFY(read(QStringLiteral("coreProblemBanner"), "visible").toBool());
    }
    QCOMPARE(m_core.callCount("HalvexStartDesktopVPN") + m_core.callCount("HalvexStartTunnel"), 0);
}

void TestMainScreen::uptimeTicksOnlyWhileTheWindowCanBeSeen()
{
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    m_core.setResult("HalvexGetStats", kConnectedSample);
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
    QObject *ticker = m_rig->window()->findChild<QObject *>(QStringLiteral("uptimeTicker"));
    QVERIFY(ticker);
    QTRY_VERIFY(ticker->property("running").toBool());
    // The counters come every second while the connect screen is seen...
    TunnelProvider &tunnel = m_rig->app->tunnel();
    QTRY_VERIFY(tunnel.countersWatched());
    // The stream may start just after the state turns connected.
    QTRY_COMPARE(tunnel.statsPeriod(), std::chrono::milliseconds(std::chrono::seconds(1)));

    m_rig->window()->hide();
    QTRY_VERIFY(!ticker->property("running").toBool());
    // ...and only for a tunnel that went down while nobody sees them.
    QTRY_VERIFY(!tunnel.countersWatched());
    QCOMPARE(tunnel.statsPeriod(), TunnelProvider::Timing{}.unwatchedStatsPeriod);

    const QDateTime shownAt = QDateTime::currentDateTime();
    m_rig->window()->showNormal();
    QTRY_VERIFY(ticker->property("running").toBool());
    QTRY_VERIFY(read(QStringLiteral("connectScreen"), "now").toDateTime() >= shownAt.addMSecs(-1));
    QTRY_VERIFY(tunnel.countersWatched());

    // Another section in front: the connect screen is not seen either.
    click(QStringLiteral("railDestination3"));
    QTRY_VERIFY(!tunnel.countersWatched());
    click(QStringLiteral("railDestination0"));
    QTRY_VERIFY(tunnel.countersWatched());

    // A screen of the main screen's stack over it (the QR scanner, say).
    QObject *main = item(QStringLiteral("mainScreen"));
    QVERIFY(QMetaObject::invokeMethod(main, "openScreen", Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/LogScreen.qml")),
                                      Q_ARG(QVariant, QVariantMap())));
    QTRY_VERIFY(!tunnel.countersWatched());
    // The section was built anew on its return: its own ticker.
    const auto ticking = [this] {
        QQuickItem *screen = item(QStringLiteral("connectScreen"));
        QObject *shown = screen ? screen->findChild<QObject *>(QStringLiteral("uptimeTicker")) : nullptr;
        return shown ? std::optional<bool>(shown->property("running").toBool()) : std::nullopt;
    };
    QTRY_COMPARE(ticking(), std::optional<bool>(false));
    QVERIFY(QMetaObject::invokeMethod(main, "closeScreen"));
    QTRY_VERIFY(tunnel.countersWatched());
    QTRY_COMPARE(ticking(), std::optional<bool>(true));

    // The narrow layout keeps every page built, the connect page beside the
    // one in front.
    m_rig->window()->resize(400, 760);
    QTRY_VERIFY(!read(QStringLiteral("mainScreen"), "wide").toBool());
    QTRY_VERIFY(tunnel.countersWatched());
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 2)));
    QTRY_VERIFY(!tunnel.countersWatched());
    QTRY_COMPARE(ticking(), std::optional<bool>(false));
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 0)));
    QTRY_VERIFY(tunnel.countersWatched());
}

// The narrow layout's pages are built and dropped with each change of
// layout; they open at the section the wide layout showed, and the page
// strip stays with them, without a binding loop while they come and go.
void TestMainScreen::layoutChangesKeepThePagesInStep()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
    startApp();
    QObject *main = item(QStringLiteral("mainScreen"));
    const auto pageIndexes = [this] {
        QObject *pages = m_rig->window()->findChild<QObject *>(QStringLiteral("sectionPages"));
        QObject *strip = pages ? pages->property("contentItem").value<QObject *>() : nullptr;
        return strip ? std::pair(pages->property("currentIndex").toInt(), strip->property("currentIndex").toInt())
                     : std::pair(-2, -2);
    };
    // The pages go away with the first one in front, a middle one, the last.
    const QList<int> frontPages{0, 2, 3};
    for (qsizetype round = 0; round < frontPages.size(); ++round) {
        const int before = frontPages.at(round);
        m_rig->window()->resize(400, 760);
        QTRY_VERIFY(!read(QStringLiteral("mainScreen"), "wide").toBool());
        QTRY_VERIFY(item(QStringLiteral("bottomBar")));
        // The narrow pages open at the section the wide layout had.
        QTRY_COMPARE(pageIndexes(), std::pair(round == 0 ? 0 : 3, round == 0 ? 0 : 3));
        QCOMPARE(main->property("selectedIndex").toInt(), round == 0 ? 0 : 3);
        click(QStringLiteral("navigationTab1"));
        QTRY_COMPARE(pageIndexes(), std::pair(1, 1));
        QCOMPARE(main->property("selectedIndex").toInt(), 1);
        QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, before)));
        QTRY_COMPARE(pageIndexes(), std::pair(before, before));

        m_rig->window()->resize(1100, 760);
        QTRY_VERIFY(read(QStringLiteral("mainScreen"), "wide").toBool());
        QTRY_VERIFY(item(QStringLiteral("navigationRail")));
        click(QStringLiteral("railDestination3"));
        QTRY_COMPARE(main->property("selectedIndex").toInt(), 3);
    }
}

void TestMainScreen::narrowPagesShowTheSelectedSection_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("wideSection"); // selected before the window narrows
    QTest::addRow("left to right, from the first") << QStringLiteral("en") << 0;
    QTest::addRow("left to right, from the last") << QStringLiteral("en") << 3;
    QTest::addRow("right to left, from the first") << QStringLiteral("fa") << 0;
    QTest::addRow("right to left, from the last") << QStringLiteral("fa") << 3;
}

// After the window narrows, the page in the window is the section the
// bottom bar marks, on arrival, for each section selected later, after a
// resize and a change to a language of the other direction, in both
// directions of text (the indexes alone can agree while the pages show
// another section).
void TestMainScreen::narrowPagesShowTheSelectedSection()
{
    QFETCH(QString, language);
    QFETCH(int, wideSection);
    m_rig->prefs.setString(QStringLiteral("locale"), language);
    startApp();
    m_rig->window()->resize(1000, 640);
    QObject *main = item(QStringLiteral("mainScreen"));
    QTRY_VERIFY(read(QStringLiteral("mainScreen"), "wide").toBool());
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, wideSection)));
    QVERIFY(QQuickTest::qWaitForPolish(m_rig->window()));

    m_rig->window()->resize(360, 560);
    QTRY_VERIFY(!read(QStringLiteral("mainScreen"), "wide").toBool());
    QTRY_VERIFY(item(QStringLiteral("bottomBar")));
    const QRectF window(QPointF(0, 0), m_rig->window()->size());
    const auto pageInWindow = [&] {
        for (int index = 0; index < 4; ++index) {
            QQuickItem *page = item(QStringLiteral("sectionPage") + QString::number(index));
            if (page && window.contains(page->mapToScene(QPointF(page->width() / 2, page->height() / 2))))
                return index;
        }
        return -1;
    };
    QTRY_COMPARE(pageInWindow(), wideSection);
    const auto visitAll = [&] {
        for (int section : {0, 1, 2, 3, 0}) {
            QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section)));
            QTRY_COMPARE(pageInWindow(), section);
            QCOMPARE(read(QStringLiteral("bottomBar"), "currentIndex").toInt(), section);
        }
    };
    visitAll();
    // The pages follow the bottom bar's order: the next section lies
    // towards the end of the line, left of the first one right to left.
    const auto pageX = [&](int index) {
        return item(QStringLiteral("sectionPage") + QString::number(index))->mapToScene(QPointF(0, 0)).x();
    };
    QCOMPARE(pageX(1) < pageX(0), language == QLatin1String("fa"));
    // A narrow window that changes its width keeps them in place.
    m_rig->window()->resize(420, 560);
    QTRY_COMPARE(item(QStringLiteral("sectionPage0"))->width(), 420.0);
    visitAll();
    // So does a change to a language of the other direction.
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 2)));
    QTRY_COMPARE(pageInWindow(), 2);
    m_rig->app->locale().setLocale(language == QLatin1String("fa") ? QStringLiteral("en") : QStringLiteral("fa"));
    // At once, not sliding in across the other pages.
    QVERIFY(QQuickTest::qWaitForPolish(m_rig->window()));
    QCOMPARE(pageX(2), 0.0);
    QCOMPARE(pageInWindow(), 2);
    QCOMPARE(main->property("selectedIndex").toInt(), 2);
    QCOMPARE(read(QStringLiteral("bottomBar"), "currentIndex").toInt(), 2);
    visitAll();
}

void TestMainScreen::killSwitchBannerDisablesTheSetting()
{
    seedConfig(QStringLiteral("de1.example:443"));
    startApp();
    QVERIFY(!read(QStringLiteral("killSwitchBanner"), "visible").toBool());
    m_rig->app->tunnel().setKillSwitchFromUi(true);
    QTRY_VERIFY(m_rig->app->tunnel().killSwitch());
    QTRY_VERIFY(read(QStringLiteral("killSwitchBanner"), "visible").toBool());

    click(QStringLiteral("killSwitchDisableTemporarily"));
    QObject *dialog = m_rig->window()->findChild<QObject *>(QStringLiteral("killSwitchConfirmDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(QQmlProperty::read(dialog, QStringLiteral("opened")).toBool());
    click(QStringLiteral("killSwitchConfirmDisable"));
    QTRY_VERIFY(!m_rig->app->tunnel().killSwitch());
    QTRY_VERIFY(!read(QStringLiteral("killSwitchBanner"), "visible").toBool());
}

void TestMainScreen::russianUsesInlineTextsAndTheRussianTable()
{
    seedConfig(QStringLiteral("de1.example:443"));
    m_rig->prefs.setString(QStringLiteral("locale"), QStringLiteral("ru"));
    startApp();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    QTRY_COMPARE(read(QStringLiteral("trustExit"), "label").toString(), QStringLiteral("Выход"));
    QCOMPARE(read(QStringLiteral("trustExit"), "value").toString(), QStringLiteral("de1.example:443"));
    QCOMPARE(read(QStringLiteral("trustProtocol"), "value").toString().section(QStringLiteral(" · "), 1),
             QStringLiteral("адаптивный"));
    QCOMPARE(read(QStringLiteral("trustLogs"), "value").toString(), QStringLiteral("не ведём"));
    QVERIFY(read(QStringLiteral("regionLabel"), "text").toString().startsWith(QStringLiteral("Авто · ")));

    const auto russian = lookupAppLocalizations(QStringLiteral("ru"));
    const QVariantList destinations = read(QStringLiteral("mainScreen"), "destinations").toList();
    QCOMPARE(destinations.at(0).toMap().value(QStringLiteral("label")).toString(), russian->tabServers());
    QCOMPARE(destinations.at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Маршруты"));
    QCOMPARE(destinations.at(3).toMap().value(QStringLiteral("label")).toString(), russian->tabSettings());
}

void TestMainScreen::farsiLaysTheWindowOutRightToLeft()
{
    seedConfig(QStringLiteral("de1.example:443"));
    m_rig->prefs.setString(QStringLiteral("locale"), QStringLiteral("fa"));
    startApp();
    QQuickItem *rail = item(QStringLiteral("navigationRail"));
    QVERIFY(rail);
    QTRY_VERIFY(rail->mapToScene(QPointF(0, 0)).x() > m_rig->window()->width() / 2);

    // Left to right again as soon as the language changes.
    m_rig->app->locale().setLocale(QStringLiteral("en"));
    QTRY_COMPARE(rail->mapToScene(QPointF(0, 0)).x(), 0.0);

    // A picture for visual checks when asked for.
    const QString folder = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        m_rig->app->locale().setLocale(QStringLiteral("fa"));
        QTRY_VERIFY(rail->mapToScene(QPointF(0, 0)).x() > m_rig->window()->width() / 2);
        QTest::qWait(300); // the theme and layout animations settle
        QVERIFY(m_rig->window()->grabWindow().save(folder + QStringLiteral("/main-farsi-rtl.png")));
    }
}

// Runs the private slots as tests, with init() before and cleanup() after each one. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainScreen)
#include "tst_main_screen.moc"
