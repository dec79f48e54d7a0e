// SPDX-License-Identifier: MIT
// The settings section as a signed-in user drives it: rows show the holders'
// values, pickers change them, and the logs and licences screens open from it.
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "services/lock/LockProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"
#include "theme/ThemeProvider.h"

#include "support/FakeCore.h"
#include "support/ItemTree.h"
#include "support/UiAppRig.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QtTest>

#include <memory>

// Runs the real app against a fake core and drives its settings section with mouse and keyboard,
// checking each change in the provider, the stored preferences and the text on screen. A fresh rig
// is built for each test and data row, so preferences, log file and window start clean; a test
// seeds what it needs in the rig before openSettings or startApp launches the app. From there
// click finds, scrolls to and presses items by object name, and openSheet and openLogs build on
// it. Most checks poll, because sheets, screens and core calls finish later than the click that
// starts them.
class TestSettingsScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void customDnsEntry_data();
    void customDnsEntry();
    void dnsRowNamesTheUpstream_data();
    void dnsRowNamesTheUpstream();
    void dnsPresetChoiceStoresItsAddress();
    void ipv6SwitchLockedWhileTunnelComesUp();
    void languagePicker_data();
    void languagePicker();
    void themePicker_data();
    void themePicker();
    void fingerprintPickerSetsOverride();
    void switchesCallTheirSetters();
    void helpButtonExplainsTheSetting();
    void versionAndLicences();
    void appLockRowOpensSecurityAndFollowsThePin();
    void checkForUpdatesShowsAFailedCheck();
    void logsShowTheLastLinesScrolledToTheEnd();
    void logsWithoutFileOfferOnlyReload();
    void logsClearEmptiesTheFile();
    void logsCopyPutsTheTextOnTheClipboard();
    void logsWithInvalidUtf8ShowTheError();
    void narrowWindowOpensLogsFromItsSettingsPage();

private:
    void startApp();
    void openSettings();
    void openSheet(const QString &row, const QString &sheet);
    QObject *object(const QString &name) const;
    void waitForScreenStack();
    void waitForTitleBarActions();
    void reveal(QQuickItem *target);
    QQuickItem *item(const QString &name) const;
    QVariant read(const QString &name, const char *property) const;
    void click(const QString &name);
    // Belongs to the current rig, so it can be called only between init and cleanup.
    QString logPath() const { return m_rig->host.coreLogPath(); }
    void writeLog(const QByteArray &bytes);
    void openLogs();

    // Shared by all tests and reset around each one. Declared before the rig, so it is destroyed
    // after it.
    FakeCore m_core;
    // Rebuilt in init for each test or data row. The app and window inside it are used only after
    // startApp has run.
    std::unique_ptr<UiAppRig> m_rig;
};

void TestSettingsScreens::initTestCase()
{
    // The rig asks for the core by name, so a core that did not load stops the run here rather
    // than in each test.
    QVERIFY(m_core.loaded());
    // The version carries a build suffix on purpose: versionAndLicences expects the screens to
    // show it as plain 0.1.14.
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
}

// Qt Test calls this before each test function and again before each data row, so no row sees what
// another one stored.
void TestSettingsScreens::init()
{
    m_core.reset();
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    // A local address where no server is expected to listen, so account calls fail without leaving
    // the machine; checkForUpdatesShowsAFailedCheck depends on that.
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    // The tests begin signed in, so that the gate goes on to the main page startApp waits for.
    m_rig->seedSession();
}

void TestSettingsScreens::cleanup()
{
    // A core call a failed test left held must not outlive it.
    m_core.reset();
    m_rig.reset();
}

// Launches the app on whatever the test has put in the preferences and on disk, and returns once
// the main page is up and the window is exposed, since mouse events need a window on screen.
void TestSettingsScreens::startApp()
{
    QVERIFY(m_rig->start());
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

// Goes through the side rail, so it needs the wide layout the window starts with; the narrow test
// uses startApp and the bottom bar instead.
void TestSettingsScreens::openSettings()
{
    startApp();
    click(QStringLiteral("railDestination3"));
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen")));
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen"))->isVisible());
}

// Searches the visual item tree afresh on each call and gives null when nothing has that name.
// Tests therefore repeat the lookup inside polling checks rather than keep a pointer that a
// closing screen could leave dangling.
QQuickItem *TestSettingsScreens::item(const QString &name) const
{
    return findItemPreferringVisible(m_rig->window()->contentItem(), name);
}

// Searches the QObject children of the window instead of the item tree. Sheets and the log reader
// are reached this way, as popups are not themselves items. Gives the first match, or null.
QObject *TestSettingsScreens::object(const QString &name) const
{
    const auto found = m_rig->window()->findChildren<QObject *>(name);
    return found.isEmpty() ? nullptr : found.first();
}

// Looks the item up again on each call, so a polling macro around it sees the current item and
// value.
QVariant TestSettingsScreens::read(const QString &name, const char *property) const
{
    return readItemProperty(item(name), property);
}

// Brings a row of the settings page into the window, as scrolling would.
void TestSettingsScreens::reveal(QQuickItem *target)
{
    QQuickItem *flick = item(QStringLiteral("settingsFlick"));
    // Items outside the settings page, such as those in sheets, bars and other screens, are left
    // where they are; this lets click call reveal for every target.
    if (!flick || !flick->isAncestorOf(target))
        return;
    // The position is measured against the flickable's content, not the window, so the result does
    // not depend on how far the page is already scrolled.
    auto *content = flick->property("contentItem").value<QQuickItem *>();
    const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
    // Zero when the whole page fits, which pins it to the top in the next step.
    const qreal maxY = qMax<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
    // Leaves 40 pixels above the row where the page allows it. With content 900 high in a view of
    // 600, a row at 500 asks for 460 and gets the limit of 300; a row at 20 asks for -20 and gets
    // 0.
    flick->setProperty("contentY", qBound<qreal>(0, top - 40, maxY));
}

// Presses the middle of a named item as a user would. The event goes to the window at a point, not
// to the item, so whatever lies on top there receives it. That is why the steps before it wait for
// the target to be visible, scrolled in and laid out.
void TestSettingsScreens::click(const QString &name)
{
    // A width of zero means the item has not been laid out yet and has no usable centre.
    QTRY_VERIFY2(item(name) && item(name)->isVisible() && item(name)->width() > 0, qPrintable(name));
    QQuickItem *target = item(name);
    reveal(target);
    // A bar shown with a resize is laid out at the next polish: until then
    // it lies below the window's edge, where a click misses it.
    QVERIFY(m_rig->settled());
    // Worked out anew at each use, so the wait below and the click itself follow the target if
    // layout still moves it.
    const auto centre = [&] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
    QTRY_VERIFY2(QRectF(QPointF(0, 0), m_rig->window()->size()).contains(centre()), qPrintable(name));
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, centre().toPoint());
}

// Scrolls the row into view, taps it and waits for the sheet to stand open.
void TestSettingsScreens::openSheet(const QString &row, const QString &sheet)
{
    click(row);
    QTRY_VERIFY(object(sheet));
    // A position of 1.0 is a sheet fully open. Before that its contents are still moving, and a
    // click aimed at one of them could miss.
    QTRY_COMPARE(object(sheet)->property("position").toReal(), 1.0);
}

void TestSettingsScreens::customDnsEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("stored");

    QTest::addRow("address gets port 53") << QStringLiteral("10.0.0.1") << false << QStringLiteral("10.0.0.1:53");
    // Surrounding blanks go, while a port that was typed stays 5353 and is not replaced by 53.
    QTest::addRow("address with port kept, trimmed")
        << QStringLiteral("  10.0.0.2:5353 ") << false << QStringLiteral("10.0.0.2:5353");
    QTest::addRow("submitted with Enter") << QStringLiteral(" 9.9.9.10") << true << QStringLiteral("9.9.9.10:53");
    QTest::addRow("blanks change nothing") << QStringLiteral("   ") << false << QStringLiteral("1.1.1.1:53");
    QTest::addRow("empty changes nothing") << QString() << true << QStringLiteral("1.1.1.1:53");
}

void TestSettingsScreens::customDnsEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, pressEnter);
    QFETCH(QString, stored);

    openSettings();
    openSheet(QStringLiteral("dnsRow"), QStringLiteral("dnsPicker"));
    click(QStringLiteral("dnsCustomField"));
    // Return is sent to the window and reaches whichever item has focus, so the field must hold it
    // before the key press.
    QTRY_VERIFY(item(QStringLiteral("dnsCustomField"))->hasActiveFocus());
    // Sets the whole text at once instead of typing it, so blanks and the empty row arrive exactly
    // as given.
    QVERIFY(QQmlProperty::write(item(QStringLiteral("dnsCustomField")), QStringLiteral("text"), entry));
    // The two ways to submit, Enter and the button, must give the same result.
    if (pressEnter)
        QTest::keyClick(m_rig->window(), Qt::Key_Return);
    else
        click(QStringLiteral("dnsCustomSubmit"));

    // The sheet closes for every row, including blank and empty entries that change nothing.
    QTRY_VERIFY(!object(QStringLiteral("dnsPicker"))->property("visible").toBool());
    QCOMPARE(m_rig->app->tunnel().dnsUpstream(), stored);
    // Ignored input must leave the key absent, not write the default out as if the user had chosen
    // it.
    if (stored == QStringLiteral("1.1.1.1:53"))
        QVERIFY(!m_rig->prefs.contains(QStringLiteral("dns_upstream")));
    else
        QCOMPARE(m_rig->prefs.string(QStringLiteral("dns_upstream")), std::optional<QString>(stored));
}

void TestSettingsScreens::dnsRowNamesTheUpstream_data()
{
    QTest::addColumn<QString>("upstream");
    QTest::addColumn<QString>("shown");

    QTest::addRow("google preset") << QStringLiteral("8.8.8.8:53") << QStringLiteral("Google");
    QTest::addRow("adguard preset") << QStringLiteral("94.140.14.14:53") << QStringLiteral("AdGuard");
    QTest::addRow("custom on port 53") << QStringLiteral("10.0.0.1:53") << QStringLiteral("10.0.0.1");
    QTest::addRow("custom on another port") << QStringLiteral("10.0.0.1:5353") << QStringLiteral("10.0.0.1:5353");
}

void TestSettingsScreens::dnsRowNamesTheUpstream()
{
    QFETCH(QString, upstream);
    QFETCH(QString, shown);

    // Stored before the app starts, so the row is checked against a saved value and not one picked
    // in this session.
    m_rig->prefs.setString(QStringLiteral("dns_upstream"), upstream);
    openSettings();
    QTRY_COMPARE(read(QStringLiteral("dnsRowValue"), "text").toString(), shown);
}

void TestSettingsScreens::dnsPresetChoiceStoresItsAddress()
{
    m_rig->prefs.setString(QStringLiteral("dns_upstream"), QStringLiteral("8.8.8.8:53"));
    openSettings();
    openSheet(QStringLiteral("dnsRow"), QStringLiteral("dnsPicker"));
    // The upstream in use is the one marked.
    QVERIFY(read(QStringLiteral("dnsPreset_google"), "selected").toBool());
    QVERIFY(!read(QStringLiteral("dnsPreset_cloudflare"), "selected").toBool());

    click(QStringLiteral("dnsPreset_quad9"));
    QTRY_VERIFY(!object(QStringLiteral("dnsPicker"))->property("visible").toBool());
    QCOMPARE(m_rig->app->tunnel().dnsUpstream(), QStringLiteral("9.9.9.9:53"));
    QCOMPARE(m_rig->prefs.string(QStringLiteral("dns_upstream")), std::optional<QString>(QStringLiteral("9.9.9.9:53")));
    QTRY_COMPARE(read(QStringLiteral("dnsRowValue"), "text").toString(), QStringLiteral("Quad9"));
}

// Follows the switch through a whole connection: free while disconnected, locked while connecting
// and connected, free again afterwards. The held core calls keep the connecting state still long
// enough to test it.
void TestSettingsScreens::ipv6SwitchLockedWhileTunnelComesUp()
{
    TunnelConfig config;
    config.server = QStringLiteral("de1.example:443");
    // The preference holds a JSON array, so the single config is wrapped in brackets. Without a
    // saved config there would be no server to connect to.
    m_rig->prefs.setString(QStringLiteral("saved_configs"),
                           QStringLiteral("[") + config.toJson() + QStringLiteral("]"));
    openSettings();
    QTRY_COMPARE(m_rig->app->tunnel().configs().size(), 1);
    const QString unlockedHint = QStringLiteral("SOCKS is IPv4-only; without this IPv6 leaks around the tunnel");
    QCOMPARE(read(QStringLiteral("ipv6RowSwitch"), "enabled").toBool(), true);
    // Nothing was stored, so this is the default: IPv6 is disabled until the user changes it.
    QVERIFY(m_rig->app->tunnel().disableIpv6());

    // The core is slow to start: the tunnel stays in connecting.
    m_core.hold("HalvexStartDesktopVPN");
    // Both start calls are held, so the test does not depend on which of them the connection uses.
    m_core.hold("HalvexStartTunnel");
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Connecting);
    QTRY_COMPARE(read(QStringLiteral("ipv6RowSwitch"), "enabled").toBool(), false);
    QCOMPARE(read(QStringLiteral("ipv6RowSubtitle"), "text").toString(),
             QStringLiteral("Disconnect the tunnel to change this"));
    // Tries both ways of flipping the setting, the switch and the row around it. While locked
    // neither may change the value or write the preference.
    click(QStringLiteral("ipv6RowSwitch"));
    click(QStringLiteral("ipv6Row"));
    QVERIFY(m_rig->app->tunnel().disableIpv6());
    QVERIFY(!m_rig->prefs.contains(QStringLiteral("disable_ipv6")));

    // Set while the start calls are still held, so that any statistics read after the release
    // already report a live connection.
    m_core.setResult("HalvexGetStats",
                     "{\"bytes_up\":1,\"bytes_down\":1,\"connected\":true,\"conn_state\":\"connected\"}");
    m_core.release("HalvexStartDesktopVPN");
    m_core.release("HalvexStartTunnel");
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->app->tunnel().state(), TunnelState::Connected, 5000);
    // Being connected does not lift the lock; only disconnecting does.
    QCOMPARE(read(QStringLiteral("ipv6RowSwitch"), "enabled").toBool(), false);

    m_rig->app->tunnel().disconnectFromUi();
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->app->tunnel().state(), TunnelState::Disconnected, 5000);
    QTRY_COMPARE(read(QStringLiteral("ipv6RowSwitch"), "enabled").toBool(), true);
    QCOMPARE(read(QStringLiteral("ipv6RowSubtitle"), "text").toString(), unlockedHint);
    click(QStringLiteral("ipv6RowSwitch"));
    QTRY_VERIFY(!m_rig->app->tunnel().disableIpv6());
    // Turning the setting off stores an explicit false, which differs from the absent key checked
    // earlier: absent means the default, true.
    QCOMPARE(m_rig->prefs.boolean(QStringLiteral("disable_ipv6")), std::optional<bool>(false));
    QTRY_COMPARE(read(QStringLiteral("ipv6RowSwitch"), "checked").toBool(), false);
}

// An empty stored value stands for no saved choice, which the app shows as System. One row goes
// from a language to System, the other from System to a language.
void TestSettingsScreens::languagePicker_data()
{
    QTest::addColumn<QString>("storedBefore");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QString>("rowText");

    QTest::addRow("System clears the choice")
        << QStringLiteral("ru") << QStringLiteral("languageChoiceSystem") << QString() << QStringLiteral("System");
    QTest::addRow("a language is stored")
        << QString() << QStringLiteral("languageChoice_kk") << QStringLiteral("kk") << QStringLiteral("Қазақша");
}

void TestSettingsScreens::languagePicker()
{
    QFETCH(QString, storedBefore);
    QFETCH(QString, choice);
    QFETCH(QString, storedAfter);
    QFETCH(QString, rowText);

    // An empty value is not written, so that row starts with the key truly absent.
    if (!storedBefore.isEmpty())
        m_rig->prefs.setString(LocaleProvider::kLocaleKey, storedBefore);
    openSettings();
    openSheet(QStringLiteral("languageRow"), QStringLiteral("languagePicker"));
    // Builds the name of the choice that should be marked on opening: "ru" gives
    // languageChoice_ru, and nothing stored gives languageChoiceSystem.
    const QString marked = storedBefore.isEmpty() ? QStringLiteral("languageChoiceSystem")
                                                  : QStringLiteral("languageChoice_") + storedBefore;
    QVERIFY(read(marked, "selected").toBool());

    click(choice);
    QTRY_VERIFY(!object(QStringLiteral("languagePicker"))->property("visible").toBool());
    QCOMPARE(m_rig->app->locale().locale(), storedAfter);
    // Choosing System removes the key instead of storing an empty string.
    if (storedAfter.isEmpty())
        QVERIFY(!m_rig->prefs.contains(LocaleProvider::kLocaleKey));
    else
        QCOMPARE(m_rig->prefs.string(LocaleProvider::kLocaleKey), std::optional<QString>(storedAfter));
    QTRY_COMPARE(read(QStringLiteral("languageRowValue"), "text").toString(), rowText);
    // Ties the text in the table to the provider's own display name, so the row and the provider
    // cannot drift apart unnoticed.
    QCOMPARE(rowText, m_rig->app->locale().currentDisplayName());
}

void TestSettingsScreens::themePicker_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("mode");
    // Empty for the system mode, which is kept as an absent key, while dark and light are stored
    // by name.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("rowText");

    QTest::addRow("dark") << QStringLiteral("themeChoiceDark") << int(ThemeProvider::Mode::Dark)
                          << QStringLiteral("dark") << QStringLiteral("Dark");
    QTest::addRow("light") << QStringLiteral("themeChoiceLight") << int(ThemeProvider::Mode::Light)
                           << QStringLiteral("light") << QStringLiteral("Light");
    QTest::addRow("system") << QStringLiteral("themeChoiceSystem") << int(ThemeProvider::Mode::System) << QString()
                            << QStringLiteral("Auto");
}

void TestSettingsScreens::themePicker()
{
    QFETCH(QString, choice);
    QFETCH(int, mode);
    QFETCH(QString, stored);
    QFETCH(QString, rowText);

    // Start from a different mode than the one chosen.
    m_rig->prefs.setString(ThemeProvider::kThemeModeKey,
                           mode == int(ThemeProvider::Mode::Dark) ? QStringLiteral("light") : QStringLiteral("dark"));
    openSettings();
    openSheet(QStringLiteral("themeRow"), QStringLiteral("themePicker"));
    click(choice);
    QTRY_VERIFY(!object(QStringLiteral("themePicker"))->property("visible").toBool());
    QCOMPARE(int(m_rig->app->theme().mode()), mode);
    if (stored.isEmpty())
        QVERIFY(!m_rig->prefs.contains(ThemeProvider::kThemeModeKey));
    else
        QCOMPARE(m_rig->prefs.string(ThemeProvider::kThemeModeKey), std::optional<QString>(stored));
    QTRY_COMPARE(read(QStringLiteral("themeRowValue"), "text").toString(), rowText);
}

void TestSettingsScreens::fingerprintPickerSetsOverride()
{
    openSettings();
    // With no override stored, the subtitle describes the automatic choice, and the auto entry is
    // the one marked in the sheet.
    QCOMPARE(read(QStringLiteral("fingerprintRowSubtitle"), "text").toString(),
             QStringLiteral("Auto (use server pool)"));
    openSheet(QStringLiteral("fingerprintRow"), QStringLiteral("fingerprintPicker"));
    QVERIFY(read(QStringLiteral("fingerprintChoice_auto"), "selected").toBool());
    click(QStringLiteral("fingerprintChoice_chrome_120"));
    QTRY_VERIFY(!object(QStringLiteral("fingerprintPicker"))->property("visible").toBool());
    // The end of the choice's object name is also the value stored and shown: chrome_120 in the
    // provider, the preference and the subtitle.
    QCOMPARE(m_rig->app->tunnel().tlsFingerprintOverride(), QStringLiteral("chrome_120"));
    QCOMPARE(m_rig->prefs.string(QStringLiteral("tls_fingerprint_override")),
             std::optional<QString>(QStringLiteral("chrome_120")));
    QTRY_COMPARE(read(QStringLiteral("fingerprintRowSubtitle"), "text").toString(), QStringLiteral("chrome_120"));

    // Back to automatic: the stored override goes away.
    openSheet(QStringLiteral("fingerprintRow"), QStringLiteral("fingerprintPicker"));
    click(QStringLiteral("fingerprintChoice_auto"));
    // Automatic is an empty override in the provider and an absent key in the preferences, not the
    // word auto.
    QTRY_VERIFY(m_rig->app->tunnel().tlsFingerprintOverride().isEmpty());
    QVERIFY(!m_rig->prefs.contains(QStringLiteral("tls_fingerprint_override")));
}

void TestSettingsScreens::switchesCallTheirSetters()
{
    openSettings();
    click(QStringLiteral("killSwitchRowSwitch"));
    QTRY_VERIFY(m_rig->app->tunnel().killSwitch());
    QCOMPARE(m_rig->prefs.boolean(QStringLiteral("kill_switch")), std::optional<bool>(true));
    QTRY_VERIFY(read(QStringLiteral("killSwitchRowSwitch"), "checked").toBool());

    // A tap anywhere on the row flips it as well.
    click(QStringLiteral("autoConnectRow"));
    QTRY_VERIFY(m_rig->app->tunnel().autoConnect());
    QCOMPARE(m_rig->prefs.boolean(QStringLiteral("auto_connect")), std::optional<bool>(true));

    // This mode is on by default, so a single click turns it off, unlike the two settings above,
    // which start off.
    click(QStringLiteral("vpnModeRowSwitch"));
    QTRY_VERIFY(!m_rig->app->tunnel().desktopVpnEnabled());
    // Polled rather than compared at once, so the preference may be written a little after the
    // provider's value changes.
    QTRY_COMPARE(m_rig->prefs.boolean(QStringLiteral("desktop_vpn")), std::optional<bool>(false));
}

void TestSettingsScreens::helpButtonExplainsTheSetting()
{
    openSettings();
    click(QStringLiteral("killSwitchRowHelp"));
    // The sheet's name is the row's name with HelpSheet added, while its body, hint and close
    // button have the same names whichever row opened it.
    QTRY_VERIFY(object(QStringLiteral("killSwitchRowHelpSheet")));
    QTRY_COMPARE(object(QStringLiteral("killSwitchRowHelpSheet"))->property("position").toReal(), 1.0);
    QCOMPARE(object(QStringLiteral("killSwitchRowHelpSheet"))->property("title").toString(),
             QStringLiteral("Kill Switch"));
    // Only the opening words are compared, so the rest of the help text can be reworded without
    // touching the test.
    QVERIFY(read(QStringLiteral("helpSheetBody"), "text").toString().startsWith(QStringLiteral("Blocks new outgoing")));
    QVERIFY(!read(QStringLiteral("helpSheetWhen"), "text").toString().isEmpty());
    click(QStringLiteral("helpSheetClose"));
    QTRY_VERIFY(!object(QStringLiteral("killSwitchRowHelpSheet"))->property("visible").toBool());
    // Help does not touch the setting.
    QVERIFY(!m_rig->app->tunnel().killSwitch());
}

void TestSettingsScreens::versionAndLicences()
{
    openSettings();
    QCOMPARE(read(QStringLiteral("versionRowValue"), "text").toString(), QStringLiteral("0.1.14"));
    click(QStringLiteral("licensesRow"));
    QTRY_VERIFY(item(QStringLiteral("licensesScreen")));
    // A click during the slide would be ignored, so the back button is not pressed until the stack
    // is at rest.
    waitForScreenStack();
    QTRY_COMPARE(read(QStringLiteral("licensesVersion"), "text").toString(), QStringLiteral("Halvex 0.1.14"));
    // A lower bound, so adding another component to the list does not break the test.
    QTRY_VERIFY(read(QStringLiteral("licensesList"), "count").toInt() >= 4);
    click(QStringLiteral("licensesBack"));
    // Depth 0 means no screen is left over the main one; the settings page lies beneath the stack
    // and was never part of it.
    QTRY_COMPARE(read(QStringLiteral("screenStack"), "depth").toInt(), 0);
    QTRY_VERIFY(!item(QStringLiteral("licensesScreen")));
    QVERIFY(item(QStringLiteral("appSettingsScreen"))->isVisible());
}

// The row reads "On" once a PIN is set and opens the security screen.
void TestSettingsScreens::appLockRowOpensSecurityAndFollowsThePin()
{
    openSettings();
    QCOMPARE(read(QStringLiteral("appLockRow"), "subtitle").toString(),
             QStringLiteral("Require a PIN to open the app"));
    // Setting the PIN is an asynchronous task; it is run to its end here and must report success
    // before the row is read again.
    QVERIFY(AwaitTask::run(m_rig->app->lock().setPin(QStringLiteral("2468"))));
    QTRY_COMPARE(read(QStringLiteral("appLockRow"), "subtitle").toString(), QStringLiteral("On"));
    click(QStringLiteral("appLockRow"));
    QTRY_VERIFY(item(QStringLiteral("securitySettingsScreen")));
    waitForScreenStack();
    QTRY_VERIFY(read(QStringLiteral("appLockSwitch"), "checked").toBool());
}

void TestSettingsScreens::checkForUpdatesShowsAFailedCheck()
{
    // Nothing listens at the account server's address: the check fails.
    openSettings();
    // The subtitle stays hidden until a check has been made, so the message below can only come
    // from the click.
    QVERIFY(!read(QStringLiteral("checkUpdatesRowSubtitle"), "visible").toBool());
    click(QStringLiteral("checkUpdatesRow"));
    QTRY_COMPARE_WITH_TIMEOUT(read(QStringLiteral("checkUpdatesRowSubtitle"), "text").toString(),
                              QStringLiteral("Couldn't check for updates"), 10000);
    QVERIFY(read(QStringLiteral("checkUpdatesRowSubtitle"), "visible").toBool());
    // A failed check must not offer a download.
    QVERIFY(!read(QStringLiteral("checkUpdatesDownload"), "visible").toBool());
}

// The stack ignores the mouse while a screen slides in or out.
void TestSettingsScreens::waitForScreenStack()
{
    QTRY_VERIFY(!read(QStringLiteral("screenStack"), "busy").toBool());
}

// Copy and clear appear with the text; the title bar lays them out on its
// next polish, before which they sit on top of the reload button.
void TestSettingsScreens::waitForTitleBarActions()
{
    QTRY_VERIFY(item(QStringLiteral("logsCopy"))->x() + item(QStringLiteral("logsCopy"))->width()
                    <= item(QStringLiteral("logsClear"))->x()
                && item(QStringLiteral("logsClear"))->x() + item(QStringLiteral("logsClear"))->width()
                       <= item(QStringLiteral("logsReload"))->x());
}

// Replaces the log with exactly these bytes. The file closes on return, so its contents are on
// disk before a following openLogs or reload reads them.
void TestSettingsScreens::writeLog(const QByteArray &bytes)
{
    // The rig is new for each test, so the log's folder may not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(logPath()).absolutePath()));
    QFile file(logPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns only when the reader has finished loading. The log must be written before this call, or
// be followed by a reload.
void TestSettingsScreens::openLogs()
{
    openSettings();
    click(QStringLiteral("logsRow"));
    QTRY_VERIFY(item(QStringLiteral("logScreen")));
    waitForScreenStack();
    QTRY_VERIFY(object(QStringLiteral("logReader")));
    QTRY_VERIFY(!object(QStringLiteral("logReader"))->property("loading").toBool());
}

void TestSettingsScreens::logsShowTheLastLinesScrolledToTheEnd()
{
    QByteArray log;
    QStringList expected;
    // Writes 1000 lines and expects the last 200, from 801 to 1000. The closing line break must
    // not show up as an empty last line.
    for (int line = 1; line <= 1000; ++line) {
        log += "line " + QByteArray::number(line) + '\n';
        if (line > 800)
            expected.append(QStringLiteral("line %1").arg(line));
    }
    writeLog(log);
    openLogs();
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(), expected.join(QLatin1Char('\n')));

    QQuickItem *view = item(QStringLiteral("logView"));
    QVERIFY(view);
    const qreal contentHeight = view->property("contentHeight").toReal();
    // Without text taller than the view there would be nothing to scroll, and the next check would
    // prove nothing.
    QVERIFY(contentHeight > view->height());
    // The furthest scroll position is the content height less the view height: text 3200 high in a
    // view of 600 ends at 2600.
    QTRY_COMPARE(view->property("contentY").toReal(), contentHeight - view->height());
    QVERIFY(read(QStringLiteral("logsCopy"), "visible").toBool());
    QVERIFY(read(QStringLiteral("logsClear"), "visible").toBool());
}

void TestSettingsScreens::logsWithoutFileOfferOnlyReload()
{
    // Confirms the starting point: a new rig has no log file until a test writes one.
    QVERIFY(!QFile::exists(logPath()));
    openLogs();
    QTRY_COMPARE(read(QStringLiteral("logsMissing"), "text").toString(),
                 QStringLiteral("No log file found at:\n") + logPath());
    QVERIFY(read(QStringLiteral("logsMissing"), "visible").toBool());
    QVERIFY(!item(QStringLiteral("logsCopy"))->isVisible());
    QVERIFY(!item(QStringLiteral("logsClear"))->isVisible());
    QVERIFY(item(QStringLiteral("logsReload"))->isVisible());

    // A file that appears later shows after a reload.
    writeLog("first\nsecond\n");
    click(QStringLiteral("logsReload"));
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(), QStringLiteral("first\nsecond"));
    QVERIFY(!read(QStringLiteral("logsMissing"), "visible").toBool());
}

// Clearing empties the file but leaves it in place, and the screen then treats an empty log like a
// missing one: same message, with the clear button gone.
void TestSettingsScreens::logsClearEmptiesTheFile()
{
    writeLog("one\ntwo\n");
    openLogs();
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(), QStringLiteral("one\ntwo"));
    waitForTitleBarActions();
    click(QStringLiteral("logsClear"));
    QTRY_VERIFY(read(QStringLiteral("logsMissing"), "visible").toBool());
    QCOMPARE(read(QStringLiteral("logsMissing"), "text").toString(),
             QStringLiteral("No log file found at:\n") + logPath());
    QVERIFY(QFile::exists(logPath()));
    QCOMPARE(QFileInfo(logPath()).size(), 0);
    QTRY_COMPARE(read(QStringLiteral("snackbarText"), "text").toString(), QStringLiteral("Logs cleared"));
    QVERIFY(!item(QStringLiteral("logsClear"))->isVisible());
}

void TestSettingsScreens::logsCopyPutsTheTextOnTheClipboard()
{
    // Windows line endings are shown and copied as plain line feeds, and the last one is dropped.
    writeLog("alpha\r\nbeta\r\n");
    openLogs();
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(), QStringLiteral("alpha\nbeta"));
    // A known text goes in first, so a value left on the clipboard from earlier cannot make the
    // test pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    waitForTitleBarActions();
    click(QStringLiteral("logsCopy"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
    QTRY_COMPARE(read(QStringLiteral("snackbarText"), "text").toString(), QStringLiteral("Logs copied to clipboard"));
}

void TestSettingsScreens::logsWithInvalidUtf8ShowTheError()
{
    // The bytes ff and fe never occur in valid UTF-8. One bad line is enough to replace the whole
    // text with the error, so the good line is not shown either. The space after the escape
    // matters: without it the b of "broken" would be read as another hex digit.
    writeLog("good line\n\xff\xfe broken\n");
    openLogs();
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(),
                 QStringLiteral("Error reading logs: the file is not valid UTF-8"));
}

// In a narrow window the settings are the last swipe page; the screens they
// open still stand above everything and close back to it.
void TestSettingsScreens::narrowWindowOpensLogsFromItsSettingsPage()
{
    writeLog("narrow\n");
    startApp();
    // Resized after the start, so this also covers the change from the side rail to the bottom bar
    // in a running app.
    m_rig->window()->resize(400, 760);
    QTRY_VERIFY(item(QStringLiteral("bottomBar")) && item(QStringLiteral("bottomBar"))->isVisible());
    // The same destination as railDestination3 in the wide layout; both lead to index 3 of the
    // main screen.
    click(QStringLiteral("navigationTab3"));
    QTRY_COMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 3);
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen")) && item(QStringLiteral("appSettingsScreen"))->isVisible());
    // Wait for the page to finish sliding in before tapping inside it.
    QTRY_COMPARE(item(QStringLiteral("appSettingsScreen"))->mapToScene(QPointF(0, 0)).x(), 0.0);

    click(QStringLiteral("logsRow"));
    QTRY_VERIFY(item(QStringLiteral("logScreen")));
    waitForScreenStack();
    QTRY_COMPARE(read(QStringLiteral("logText"), "text").toString(), QStringLiteral("narrow"));
    click(QStringLiteral("logsBack"));
    QTRY_COMPARE(read(QStringLiteral("screenStack"), "depth").toInt(), 0);
    // Closing the log must leave the settings page selected and not fall back to the first
    // section.
    QCOMPARE(read(QStringLiteral("mainScreen"), "selectedIndex").toInt(), 3);
}

QTEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
