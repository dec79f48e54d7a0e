// SPDX-License-Identifier: MIT
#include "app/DesktopCommands.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "services/desktop/DesktopPreferences.h"
#include "services/desktop/LinkInbox.h"
#include "services/storage/SettingsPreferencesStore.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"
#include "support/UiAppRig.h"
#include "support/WindowPictures.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The stats the fake core is told to answer with before a connect. The figures 100 and 2048 are
// read back by the command test, so change them together.
const char *kConnectedSample =
    "{\"bytes_up\":100,\"bytes_down\":2048,\"connected\":true,\"conn_state\":\"connected\","
    "\"active_streams\":1,\"connection_count\":1,\"kill_switch\":false,\"uptime_seconds\":1}";
const QString kServer = QStringLiteral("node.example:443");
// kImportedServer is the part of this link after the @ sign; the import tests look for exactly
// that host and port among the configurations.
const QString kLink = QStringLiteral("halvex://u1:k1@imported.example:8443");
const QString kImportedServer = QStringLiteral("imported.example:8443");

// A python-dbusmock service on the session bus for as long as it lives.
class MockService {
public:
    MockService(const QStringList &arguments, const QString &busName) : m_busName(busName)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !registered())
            QTest::qWait(20);
    }
    ~MockService()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

    // Asks the bus whether the name has an owner, whoever that owner is.
    bool registered() const { return QDBusConnection::sessionBus().interface()->isServiceRegistered(m_busName); }

    // The arguments of every call of method on the object at path so far.
    QList<QVariantList> calls(const QString &path, const QString &method) const
    {
        // The mock keeps a log of the calls it received, and this asks for it with a blocking
        // call. The reply is an array of structures, each holding a timestamp and an array of
        // variants. One Notify call with its eight arguments becomes one list of eight values, in
        // the order they were sent.
        QDBusMessage call = QDBusMessage::createMethodCall(m_busName, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("GetMethodCalls"));
        call << method;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        QList<QVariantList> result;
        // An error reply gives the same empty list as a method that was not called, so a caller
        // that polls simply tries again.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        // Nested containers arrive as an undecoded QDBusArgument, which has to be read in exactly
        // the order it was written, with each begin matched by its end.
        const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
        calls.beginArray();
        while (!calls.atEnd()) {
            calls.beginStructure();
            quint64 time = 0;
            // The time is not used, but it has to be read to move the cursor on to the arguments
            // behind it.
            calls >> time;
            QVariantList arguments;
            calls.beginArray();
            while (!calls.atEnd()) {
                QDBusVariant value;
                calls >> value;
                // Unwrapped from QDBusVariant so that callers can use toString() and toUInt() on
                // the value directly.
                arguments << value.variant();
            }
            calls.endArray();
            calls.endStructure();
            result << arguments;
        }
        calls.endArray();
        return result;
    }

private:
    QString m_busName;
    QProcess m_process;
};

// gdbus' text of one call to the object at path of service; the event loop
// keeps turning meanwhile, so this process can answer a call to itself.
QString gdbusCall(const QString &service, const QString &path, const QString &method, const QStringList &arguments)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), service,
                            QStringLiteral("--object-path"), path, QStringLiteral("--method"), method}
                    + arguments);
    const QDeadlineTimer deadline(10000);
    while (gdbus.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError());
}

} // namespace

class TestDesktopIntegration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkFromOutsideIsImportedOnTheConnectScreen();
    void linkDeliveredBeforeTheWindowIsImportedOnceSignedIn();
    void linksWaitWhileSignedOut();
    void linkThatCannotBeSavedSaysSo();
    void commandsConnectDisconnectAndTellTheStatus();
    void notificationsFollowTheTunnel();
    void connectedNotificationNamesTheLocation();
    void failedConnectIsNotADrop_data();
    void failedConnectIsNotADrop();
    void nothingIsShownWhileTheWindowHasTheFocus();
    void notificationsCanBeTurnedOff();
    void notificationReachesTheDesktopService();
    void withoutAHostServiceNotificationsGoThroughTheTray();
    void trayItemIsRegisteredWithItsMenu();
    void closingKeepsTheClientInTheTrayOnceNoted();
    void closingQuitsWhenTheTrayIsNotWanted();

private:
    void startSignedIn();
    void connectTunnel();
    // Looked up on each use, because the rig and its window are replaced between tests.
    QObject *mainScreen() const { return m_rig->item(QStringLiteral("mainScreen")); }
    bool hasConfig(const QString &server) const;

    std::unique_ptr<MockService> m_watcher;
    std::unique_ptr<MockService> m_notifications;
    FakeCore m_core;
    std::unique_ptr<UiAppRig> m_rig;
};

void TestDesktopIntegration::initTestCase()
{
    // Qt decides once per process whether a tray host exists, so the
    // watcher is there before the first window.
    const QString templates = qEnvironmentVariable("HALVEX_DBUSMOCK_TEMPLATES");
    m_watcher = std::make_unique<MockService>(
        QStringList{QStringLiteral("--template"), templates + QStringLiteral("/status_notifier_watcher.py")},
        QStringLiteral("org.kde.StatusNotifierWatcher"));
    QVERIFY2(m_watcher->registered(), "python3-dbusmock could not start a StatusNotifierWatcher");
    m_notifications =
        std::make_unique<MockService>(QStringList{QStringLiteral("--template"), QStringLiteral("notification_daemon")},
                                      QStringLiteral("org.freedesktop.Notifications"));
    QVERIFY(m_notifications->registered());
}

void TestDesktopIntegration::init()
{
    m_core.reset();
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    TunnelConfig config;
    config.server = kServer;
    m_rig->prefs.setString(QStringLiteral("saved_configs"),
                           QStringLiteral("[") + config.toJson() + QStringLiteral("]"));
}

void TestDesktopIntegration::cleanup()
{
    // Qt Test runs this after a failed test too, so no window or tray item of one test is left for
    // the next.
    m_core.reset();
    m_rig.reset();
}

void TestDesktopIntegration::startSignedIn()
{
    // The session has to be there before the start; without it the app stops at the login page, as
    // linksWaitWhileSignedOut() shows.
    m_rig->seedSession();
    QVERIFY(m_rig->start());
    QTRY_VERIFY(mainScreen());
    // Several tests go on to hide, close or activate the window, which needs it to be on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
}

void TestDesktopIntegration::connectTunnel()
{
    // The stats are in place before the connect, so the client finds a connected core when it
    // asks. On return the state is Connected, but figures such as bytesDown() may still be on
    // their way.
    m_core.setResult("HalvexGetStats", kConnectedSample);
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
}

bool TestDesktopIntegration::hasConfig(const QString &server) const
{
    // Held in a local so that begin() and end() belong to the same list.
    const QList<TunnelConfig> configs = m_rig->app->tunnel().configs();
    return std::any_of(configs.begin(), configs.end(), [&](const TunnelConfig &c) { return c.server == server; });
}

// Guards the path of a link the desktop hands over: whichever section is
// open, the connect screen comes forward and imports it like a scanned code.
void TestDesktopIntegration::linkFromOutsideIsImportedOnTheConnectScreen()
{
    startSignedIn();
    QMetaObject::invokeMethod(mainScreen(), "select", Q_ARG(QVariant, 3));
    QTRY_COMPARE(mainScreen()->property("selectedIndex").toInt(), 3);

    m_rig->app->links().deliver(kLink);
    // A link from outside asks first.
    QTRY_VERIFY(m_rig->click(QStringLiteral("linkQuestionAdd")));
    QTRY_VERIFY(hasConfig(kImportedServer));
    QCOMPARE(mainScreen()->property("selectedIndex").toInt(), 0);
    QVERIFY(!m_rig->app->links().pending());
    // The connect screen has two snackbars of that name: the import's own
    // says it.
    const auto said = [this] {
        QStringList texts;
        for (const QObject *snackbar : m_rig->window()->findChildren<QObject *>(QStringLiteral("connectSnackbar")))
            texts << snackbar->property("text").toString();
        return texts;
    };
    QTRY_VERIFY2(said().contains(QStringLiteral("Server imported from a link")), qPrintable(said().join(u'|')));
}

// Guards the link on the command line of the first start: it waits for the
// signed-in screens, then is imported.
void TestDesktopIntegration::linkDeliveredBeforeTheWindowIsImportedOnceSignedIn()
{
    m_rig->seedSession();
    // Delivered through a root built but not started, as main() does.
    m_rig->build().links().deliver(kLink);
    QVERIFY(m_rig->startBuilt());
    QTRY_VERIFY(m_rig->click(QStringLiteral("linkQuestionAdd")));
    QTRY_VERIFY(hasConfig(kImportedServer));
    QVERIFY(!m_rig->app->links().pending());
}

// Guards sign-in first: without a session nothing is imported and the link
// is kept for later.
void TestDesktopIntegration::linksWaitWhileSignedOut()
{
    QVERIFY(m_rig->start());
    // Waits until the app has settled on the login page, so the link is delivered to a client
    // known to be signed out.
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
    m_rig->app->links().deliver(kLink);
    // That nothing happens cannot be polled for, so an unwanted import is given 100 ms to show up.
    QTest::qWait(100);
    QVERIFY(m_rig->app->links().pending());
    QVERIFY(!hasConfig(kImportedServer));
}

// Guards a link imported while the preferences cannot be written (their
// folder is a file): the client said "Server imported from a link" and the
// server was gone after a restart. Now the import says the settings were not
// saved and why, and the window says so over every page.
void TestDesktopIntegration::linkThatCannotBeSavedSaysSo()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QFile blocker(root.filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsPreferencesStore prefs(root.filePath(QStringLiteral("config/preferences.ini")));
    m_rig->seedSession();
    m_rig->app = std::make_unique<HalvexApp>(HalvexApp::Services{
        m_rig->bridge, prefs, m_rig->secure, m_rig->host, m_rig->events, m_rig->lifecycle, m_rig->accountSettings});
    QVERIFY(m_rig->app->start());
    QTRY_VERIFY(mainScreen());

    m_rig->app->links().deliver(kLink);
    QTRY_VERIFY(m_rig->click(QStringLiteral("linkQuestionAdd")));
    // In use for this run all the same.
    QTRY_VERIFY(hasConfig(kImportedServer));
    const QString failure = prefs.writeStatus().failure();
    QVERIFY(failure.contains(QStringLiteral("Not a directory")));
    const QString expected = QStringLiteral("Couldn't save settings: ") + failure;
    // The import's own message, on the snackbar over the connect screen.
    const auto said = [this] {
        const QQuickItem *text = m_rig->item(QStringLiteral("snackbarText"));
        return text ? text->property("text").toString() : QString();
    };
    QTRY_COMPARE(said(), expected);
    QQuickItem *banner = m_rig->item(QStringLiteral("settingsSaveText"));
    QVERIFY(banner);
    QCOMPARE(banner->property("text").toString(), expected);
    QDir().mkpath(WindowPictures::folder());
    m_rig->window()->grabWindow().save(WindowPictures::folder() + QStringLiteral("/settings-not-saved.png"));
    // The root goes before the store it writes to.
    m_rig->app.reset();
}

// Guards what `halvex --connect`, `--disconnect` and `--status` get back.
void TestDesktopIntegration::commandsConnectDisconnectAndTellTheStatus()
{
    startSignedIn();
    DesktopCommands commands(*m_rig->app);
    const auto answer = [&](InstanceRequest::Command command) {
        return QJsonDocument::fromJson(commands.answer({command, {}})).object();
    };

    QJsonObject status = answer(InstanceRequest::Command::Status);
    QCOMPARE(status.value(QLatin1String("running")).toBool(), true);
    QCOMPARE(status.value(QLatin1String("signed_in")).toBool(), true);
    QCOMPARE(status.value(QLatin1String("state")).toString(), QStringLiteral("disconnected"));
    QCOMPARE(status.value(QLatin1String("server")).toString(), kServer);
    QVERIFY(!status.contains(QLatin1String("connected_since")));

    m_core.setResult("HalvexGetStats", kConnectedSample);
    answer(InstanceRequest::Command::Connect);
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
    QTRY_COMPARE(m_rig->app->tunnel().bytesDown(), 2048);
    status = answer(InstanceRequest::Command::Status);
    QCOMPARE(status.value(QLatin1String("state")).toString(), QStringLiteral("connected"));
    QCOMPARE(status.value(QLatin1String("bytes_up")).toInteger(), 100);
    QCOMPARE(status.value(QLatin1String("bytes_down")).toInteger(), 2048);
    QVERIFY(QDateTime::fromString(status.value(QLatin1String("connected_since")).toString(), Qt::ISODate).isValid());

    answer(InstanceRequest::Command::Disconnect);
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);

    commands.answer({InstanceRequest::Command::OpenLink, kLink});
    QTRY_VERIFY(m_rig->click(QStringLiteral("linkQuestionAdd")));
    QTRY_VERIFY(hasConfig(kImportedServer));
}

// Guards the notification rules: connected with the location, a user's
// disconnect only when asked for, a failed start as a failure to connect
// with its error.
void TestDesktopIntegration::notificationsFollowTheTunnel()
{
    startSignedIn();
    m_rig->window()->hide();
    QStringList &shown = m_rig->host.notifications;

    connectTunnel();
    // No catalogue to place it: the server, port and all.
    QTRY_COMPARE(shown, QStringList{QStringLiteral("Halvex|Connected to ") + kServer});

    m_rig->app->tunnel().disconnectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);
    QCOMPARE(shown.size(), 1);

    m_rig->app->desktop().setNotifyOnUserDisconnect(true);
    connectTunnel();
    m_rig->app->tunnel().disconnectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Disconnected);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.last(), QStringLiteral("Halvex|Disconnected"));

    m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
    m_core.setResult("HalvexStartTunnel", "handshake failed");
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Error);
    QCOMPARE(shown.size(), 4);
    // A tunnel that never came up did not drop: it failed to connect.
    QCOMPARE(shown.last(), QStringLiteral("Halvex|Couldn't connect: handshake failed"));
}

// Guards the connected notification of a connect made before the location
// catalogue has arrived (an auto-connect at start): it names the location,
// not the node's address.
void TestDesktopIntegration::connectedNotificationNamesTheLocation()
{
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.delay(QStringLiteral("/api/v1/locations"), 3000);
    m_rig->prefs.remove(QStringLiteral("saved_configs"));
    m_rig->accountSettings.defaultBaseUrl = server.apiBaseUrl();
    QVERIFY(m_rig->start());
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->gatePage(), QStringLiteral("login"), 10000);
    AccountProvider &account = m_rig->app->account();
    QVERIFY(AwaitTask::run(
        account.login(QStringLiteral("demo@halvex.test"), QStringLiteral("en"), QStringLiteral("demo-password-1"))));
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->app->tunnel().activeConfig().has_value(), 10000);
    const QString node = m_rig->app->tunnel().activeConfig()->server;
    m_rig->window()->hide();

    connectTunnel();
    QVERIFY2(account.locationPathForHost(node).isNull(), "the catalogue came before the connect");
    QStringList &shown = m_rig->host.notifications;
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!account.locationPathForHost(node).isNull(), 10000);
    const QVariantMap location = account.locationPathForHost(node).toMap();
    QCOMPARE(shown.first(), QStringLiteral("Halvex|Connected to %1 · %2")
                                .arg(location.value(QStringLiteral("countryCode")).toString().toUpper(),
                                     location.value(QStringLiteral("cityName")).toString()));
}

void TestDesktopIntegration::failedConnectIsNotADrop_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::addRow("English") << QStringLiteral("en") << QStringLiteral("Couldn't connect: handshake failed");
    QTest::addRow("Russian") << QStringLiteral("ru") << QStringLiteral("Не удалось подключиться: handshake failed");
    QTest::addRow("Chinese") << QStringLiteral("zh") << QStringLiteral("无法连接：handshake failed");
    QTest::addRow("Farsi") << QStringLiteral("fa") << QStringLiteral("اتصال برقرار نشد: handshake failed");
    QTest::addRow("Kazakh") << QStringLiteral("kk") << QStringLiteral("Қосылу мүмкін болмады: handshake failed");
}

// Guards the wording of a first connect that never came up, in the UI
// language: it is a failure to connect, not a connection that dropped.
void TestDesktopIntegration::failedConnectIsNotADrop()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    m_rig->prefs.setString(QStringLiteral("locale"), language);
    startSignedIn();
    m_rig->window()->hide();
    m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
    m_core.setResult("HalvexStartTunnel", "handshake failed");
    m_rig->app->tunnel().connectFromUi();
    QTRY_COMPARE(m_rig->app->tunnel().state(), TunnelState::Error);
    QCOMPARE(m_rig->host.notifications, QStringList{QStringLiteral("Halvex|") + expected});
}

// Guards the rule that the focused window, which shows the state itself,
// gets no bubble on top.
void TestDesktopIntegration::nothingIsShownWhileTheWindowHasTheFocus()
{
    startSignedIn();
    m_rig->window()->requestActivate();
    // Activation is granted by the window system some time after the request. Connecting earlier
    // would test an unfocused window.
    QTRY_VERIFY(m_rig->window()->isActive());
    connectTunnel();
    QVERIFY(m_rig->host.notifications.isEmpty());
}

void TestDesktopIntegration::notificationsCanBeTurnedOff()
{
    // Stored before the app starts. The window is then hidden, so that the setting, not the focus,
    // is what keeps the list empty.
    m_rig->prefs.setBool(QStringLiteral("desktop_notifications"), false);
    startSignedIn();
    m_rig->window()->hide();
    QVERIFY(!m_rig->app->desktop().notificationsEnabled());
    connectTunnel();
    QVERIFY(m_rig->host.notifications.isEmpty());
}

// Guards the call the desktop's notification service receives; the second
// replaces the first.
void TestDesktopIntegration::notificationReachesTheDesktopService()
{
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // The mock has been logging since initTestCase(), so the test counts from here and not from
    // zero.
    const qsizetype before = m_notifications->calls(path, QStringLiteral("Notify")).size();
    // Built directly on the session bus, without the app, so the arguments below are this class's
    // own.
    FreedesktopNotifications notifications(QDBusConnection::sessionBus());
    notifications.show(QStringLiteral("Halvex"), QStringLiteral("Connected to DE · Frankfurt"));
    QTRY_COMPARE(m_notifications->calls(path, QStringLiteral("Notify")).size(), before + 1);
    // In a Notify call argument 0 is the application name, 1 the id to replace, 3 the summary and
    // 4 the body. An id of 0 asks for a new bubble.
    QVariantList call = m_notifications->calls(path, QStringLiteral("Notify")).last();
    QCOMPARE(call.value(0).toString(), QStringLiteral("Halvex"));
    QCOMPARE(call.value(1).toUInt(), 0u);
    QCOMPARE(call.value(3).toString(), QStringLiteral("Halvex"));
    QCOMPARE(call.value(4).toString(), QStringLiteral("Connected to DE · Frankfurt"));

    // The mock hands out ids from 1; the next bubble replaces the last.
    QTest::qWait(50);
    notifications.show(QStringLiteral("Halvex"), QStringLiteral("Disconnected"));
    QTRY_COMPARE(m_notifications->calls(path, QStringLiteral("Notify")).size(), before + 2);
    call = m_notifications->calls(path, QStringLiteral("Notify")).last();
    // The wait above lets the reply with the first id arrive. Any id above 0 shows that the second
    // call names a bubble to replace.
    QVERIFY(call.value(1).toUInt() > 0);
}

// Guards the path of hosts without a notification service of their own (as
// on Windows, where the tray's message becomes the system's notification):
// the bubble goes through the tray icon, with its text.
void TestDesktopIntegration::withoutAHostServiceNotificationsGoThroughTheTray()
{
    m_rig->host.notificationService = false;
    startSignedIn();
    QObject *tray = m_rig->window()->findChild<QObject *>(QStringLiteral("trayIcon"));
    QVERIFY(tray);
    QTRY_VERIFY(tray->property("available").toBool());
    m_rig->window()->hide();
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const auto withText = [&](const QString &text) {
        const QList<QVariantList> calls = m_notifications->calls(path, QStringLiteral("Notify"));
        return std::count_if(calls.begin(), calls.end(),
                             [&](const QVariantList &call) { return call.value(4).toString() == text; });
    };
    const QString connected = QStringLiteral("Connected to ") + kServer;
    const auto before = withText(connected);
    connectTunnel();
    QTRY_COMPARE(withText(connected), before + 1);
    QVERIFY(m_rig->host.notifications.isEmpty());
}

// Guards the tray item as the desktop sees it: registered with the watcher,
// the state in its tooltip, and the menu's entries.
void TestDesktopIntegration::trayItemIsRegisteredWithItsMenu()
{
    startSignedIn();
    QObject *tray = m_rig->window()->findChild<QObject *>(QStringLiteral("trayIcon"));
    QVERIFY(tray);
    QTRY_VERIFY(tray->property("available").toBool());
    // The item's own connection, by the name it registered with; other test
    // processes on the same bus register theirs too, so the name's owner
    // must be this process.
    const auto ownRegistration = [&] {
        const QList<QVariantList> calls =
            m_watcher->calls(QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            const QString name = it->value(0).toString();
            const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(name);
            if (owner.isValid() && qint64(owner.value()) == QCoreApplication::applicationPid())
                return name;
        }
        return QString();
    };
    QTRY_VERIFY(!ownRegistration().isEmpty());
    const QString service = ownRegistration();

    const QString toolTip = gdbusCall(service, QStringLiteral("/StatusNotifierItem"),
                                      QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                      {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")});
    QVERIFY2(toolTip.contains(QStringLiteral("Not connected")), qPrintable(toolTip));

    const QString menu =
        gdbusCall(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                  {QStringLiteral("--"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("@as []")});
    for (const QString &entry : {QStringLiteral("Connect"), QStringLiteral("Open Halvex"), QStringLiteral("Quit")})
        QVERIFY2(menu.contains(entry), qPrintable(menu));

    connectTunnel();
    QTRY_VERIFY(tray->property("tooltip").toString().contains(QStringLiteral("Connected")));
    const QString connectedMenu =
        gdbusCall(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                  {QStringLiteral("--"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("@as []")});
    QVERIFY2(connectedMenu.contains(QStringLiteral("Disconnect")), qPrintable(connectedMenu));
}

// Guards close-to-tray: the window goes, the client and its tunnel stay,
// and the one-time note is shown once.
void TestDesktopIntegration::closingKeepsTheClientInTheTrayOnceNoted()
{
    startSignedIn();
    QObject *tray = m_rig->window()->findChild<QObject *>(QStringLiteral("trayIcon"));
    QTRY_VERIFY(tray->property("available").toBool());
    connectTunnel();
    // Qt normally ends the application when its last window closes, so this signal must stay
    // silent for the client to live on.
    QSignalSpy lastClosed(qGuiApp, &QGuiApplication::lastWindowClosed);
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // Taken after connecting, so a bubble logged up to then is not mistaken for the note about the
    // tray.
    const qsizetype notesBefore = m_notifications->calls(path, QStringLiteral("Notify")).size();

    // close() returns false because the window refuses the close event; it is hidden instead,
    // which the next line waits for.
    QVERIFY(m_rig->window()->close() == false);
    QTRY_VERIFY(!m_rig->window()->isVisible());
    QCOMPARE(lastClosed.size(), 0);
    QCOMPARE(m_rig->app->tunnel().state(), TunnelState::Connected);
    QVERIFY(m_rig->app->desktop().trayNoteShown());
    QTRY_COMPARE(m_notifications->calls(path, QStringLiteral("Notify")).size(), notesBefore + 1);

    // Brings the window back as a second start of the program would, so it can be closed once
    // more. The stored flag must now hold the note back.
    DesktopCommands(*m_rig->app).answer({InstanceRequest::Command::Show, {}});
    QTRY_VERIFY(m_rig->window()->isVisible());
    QVERIFY(m_rig->window()->close() == false);
    QTRY_VERIFY(!m_rig->window()->isVisible());
    QTest::qWait(100);
    // The count is the same as after the first close, with 100 ms allowed for a second note to
    // arrive.
    QCOMPARE(m_notifications->calls(path, QStringLiteral("Notify")).size(), notesBefore + 1);
}

void TestDesktopIntegration::closingQuitsWhenTheTrayIsNotWanted()
{
    // Set before the start. With it off the close event is accepted, so close() returns true,
    // unlike in the test before.
    m_rig->prefs.setBool(QStringLiteral("desktop_close_to_tray"), false);
    startSignedIn();
    QVERIFY(m_rig->window()->close());
    QVERIFY(!m_rig->window()->isVisible());
}

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktop_integration.moc"
