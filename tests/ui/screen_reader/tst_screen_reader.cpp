// SPDX-License-Identifier: MIT
// The accessibility events and texts of the real QML, as the platform's
// bridge would pass them to a screen reader: every event Qt sends is caught
// by an update handler, every text read through the interfaces a reader
// uses (name, description, value, the text interface).
#include "services/host/UserAgent.h"
#include "services/lock/LockProvider.h"
#include "services/lock/PinDigest.h"
#include "services/tunnel/TunnelProvider.h"

#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/OwnSessionBus.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const char *kFailure = "TLS handshake with the exit server timed out after 15 seconds";

QString statsSample(qint64 up, qint64 down)
{
    return QStringLiteral(
               R"({"bytes_up":%1,"bytes_down":%2,"connected":true,"conn_state":"connected","active_streams":3})")
        .arg(up)
        .arg(down);
}

// One accessibility event as a reader would get it: its kind, where it came
// from, and the texts it carries or that its source shows at that moment.
struct Heard {
    QAccessible::Event type;
    QPointer<QObject> source;
    QString sourceName;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // Text events' inserted and removed text, a value change's value.
    QString payload;

    QString describe() const
    {
        return QStringLiteral("event 0x%1 from %2 (role 0x%3) name '%4' payload '%5'")
            .arg(int(type), 0, 16)
            .arg(sourceName)
            .arg(int(role), 0, 16)
            .arg(name, payload);
    }
};

// Every event Qt sends while installed. Qt takes a plain function.
class EventEar {
public:
    EventEar()
    {
        s_current = this;
        QAccessible::installUpdateHandler(&EventEar::hear);
    }
    ~EventEar()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_current = nullptr;
    }

    QList<Heard> heard;

    // The announcements: a notification reporting itself shown, which is
    // what the platform bridge passes on and a reader speaks.
    QStringList announcements() const
    {
        QStringList said;
        for (const Heard &event : heard) {
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification)
                said << event.name;
        }
        return said;
    }

    // The same announcements' names as a reader reads them when it gets to
    // the events late: from their sources, now.
    QStringList announcementsReadNow() const
    {
        QStringList said;
        for (const Heard &event : heard) {
            if (event.type != QAccessible::ObjectShow || event.role != QAccessible::Notification)
                continue;
            QAccessibleInterface *iface = event.source ? QAccessible::queryAccessibleInterface(event.source) : nullptr;
            said << (iface ? iface->text(QAccessible::Name) : QString());
        }
        return said;
    }

private:
    static void hear(QAccessibleEvent *event)
    {
        if (!s_current)
            return;
        Heard heard{event->type(), event->object(), QString(), QAccessible::NoRole, QString(), QString()};
        if (QObject *source = event->object()) {
            heard.sourceName = source->objectName().isEmpty() ? QString::fromLatin1(source->metaObject()->className())
                                                              : source->objectName();
        }
        if (QAccessibleInterface *iface = event->accessibleInterface()) {
            heard.role = iface->role();
            heard.name = iface->text(QAccessible::Name);
        }
        switch (event->type()) {
        case QAccessible::TextInserted:
            heard.payload = static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
            break;
        case QAccessible::TextRemoved:
            heard.payload = static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
            break;
        case QAccessible::TextUpdated: {
            auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
            heard.payload = update->textRemoved() + QLatin1Char('|') + update->textInserted();
            break;
        }
        case QAccessible::ValueChanged:
            heard.payload = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
            break;
        default:
            break;
        }
        s_current->heard << heard;
    }

    static inline EventEar *s_current = nullptr;
};

// Every text a reader can get from a node and all below it.
void collectTexts(QAccessibleInterface *node, QStringList &texts, int depth = 0)
{
    if (!node || !node->isValid() || depth > 200)
        return;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        texts << node->text(kind);
    if (QAccessibleTextInterface *text = node->textInterface())
        texts << text->text(0, text->characterCount());
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), texts, depth + 1);
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void tunnelChangesAreAnnouncedOnceEach();
    void countersTickWithoutEvents();
    void secretFieldsGiveNothingTypedAway_data();
    void secretFieldsGiveNothingTypedAway();
    void spokenLocation_data();
    void spokenLocation();

private:
    // Signed in to the emulator's demo account with its exit servers, the
    // connect screen in front, a reader listening.
    void signInWithLocations();
    QQuickItem *item(const QString &name) const { return m_ui->item(name); }
    QAccessibleInterface *accessible(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? QAccessible::queryAccessibleInterface(found) : nullptr;
    }
    void scriptCore(bool fails);

    FakeCore m_core;
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    // For the secret fields: the app alone, no server, and a dialog or
    // screen the test made in its window (gone before the window).
    std::unique_ptr<UiAppRig> m_rig;
    QPointer<QObject> m_made;
};

void TestScreenReader::initTestCase()
{
    QVERIFY(m_core.loaded());
    // Events reach the update handler only through an active bridge.
    QTRY_VERIFY(QAccessible::isActive());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
}

void TestScreenReader::cleanup()
{
    m_core.reset();
    if (m_ui)
        AwaitTask::run(m_ui->rig->app->tunnel().disconnectTunnel());
    m_ui.reset();
    m_server.reset();
    delete m_made.data();
    m_rig.reset();
}

void TestScreenReader::signInWithLocations()
{
    m_server = std::make_unique<DevServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_ui = std::make_unique<AccountUiDriver>(*m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    QTRY_VERIFY(!tunnel.configs().isEmpty());
    if (tunnel.activeIndex() < 0)
        tunnel.selectConfig(0);
    QTRY_VERIFY(m_ui->account().loaded());
    QTRY_VERIFY(item(QStringLiteral("powerButton")));
    // A reader listens from here on: every control sets up its role and
    // name now.
    QAccessible::setActive(true);
    QVERIFY(m_ui->rig->settled());
}

void TestScreenReader::scriptCore(bool fails)
{
    m_core.reset();
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    m_core.setResult("HalvexGetStats", qPrintable(statsSample(1000, 2000)));
    if (fails) {
        m_core.setResult("HalvexStartDesktopVPN", kFailure);
        m_core.setResult("HalvexStartTunnel", kFailure);
    }
}

// Guards against a state change a reader never hears (the connect screen's
// label only renames itself), and against one heard twice or more (the label,
// the button and a notification each telling it).
void TestScreenReader::tunnelChangesAreAnnouncedOnceEach()
{
    signInWithLocations();
    if (QTest::currentTestFailed())
        return;
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    const QString server = tunnel.activeConfig()->server;
    const QVariantMap place = m_ui->account().locationPathForHost(server).toMap();
    const QString city = place.value(QStringLiteral("cityName")).toString();
    QVERIFY2(!city.isEmpty(), qPrintable(server));

    EventEar ear;
    QAccessibleInterface *power = accessible(QStringLiteral("powerButton"));
    QVERIFY(power);
    const QString nameBefore = power->text(QAccessible::Name);
    const QString descriptionBefore = power->text(QAccessible::Description);

    // Connecting lasts while the core's start is held.
    scriptCore(false);
    m_core.hold("HalvexStartDesktopVPN");
    m_core.hold("HalvexStartTunnel");
    tunnel.connectFromUi();
    QTRY_COMPARE(tunnel.state(), TunnelState::Connecting);
    QTest::qWait(50);
    QCOMPARE(ear.announcements(), QStringList{QStringLiteral("Connecting...")});
    // Before: the button said what a press does and that nothing is up.
    QCOMPARE(nameBefore, QStringLiteral("Connect"));
    QCOMPARE(descriptionBefore, QStringLiteral("Not connected"));
    m_core.release("HalvexStartDesktopVPN");
    m_core.release("HalvexStartTunnel");
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    QTRY_COMPARE(ear.announcements().size(), 2);
    QVERIFY2(ear.announcements().at(1).startsWith(QStringLiteral("Connected to ")),
             qPrintable(ear.announcements().at(1)));
    QVERIFY2(ear.announcements().at(1).contains(city), qPrintable(ear.announcements().at(1)));
    // A reader that comes to both events only now reads "Connecting..."
    // for the first, not the sentence that followed it.
    QCOMPARE(ear.announcementsReadNow(), ear.announcements());
    // The focused button says what a press does now, and that it is on.
    QCOMPARE(power->text(QAccessible::Name), QStringLiteral("Disconnect"));
    QVERIFY(power->state().checked);
    QCOMPARE(power->text(QAccessible::Description), ear.announcements().at(1));

    tunnel.disconnectFromUi();
    QTRY_COMPARE(tunnel.state(), TunnelState::Disconnected);
    QTRY_COMPARE(ear.announcements().size(), 3);
    QCOMPARE(ear.announcements().at(2), QStringLiteral("Disconnected"));
    QCOMPARE(power->text(QAccessible::Name), QStringLiteral("Connect"));
    QVERIFY(!power->state().checked);

    scriptCore(true);
    tunnel.connectFromUi();
    QTRY_COMPARE(tunnel.state(), TunnelState::Error);
    QTRY_COMPARE(ear.announcements().size(), 5);
    QCOMPARE(ear.announcements().at(3), QStringLiteral("Connecting..."));
    QCOMPARE(ear.announcements().at(4), QStringLiteral("Couldn't connect: ") + QLatin1String(kFailure));
    QCOMPARE(power->text(QAccessible::Description), ear.announcements().at(4));

    // Nothing more comes once the state rests.
    QTest::qWait(300);
    QCOMPARE(ear.announcements().size(), 5);
}

// Guards against a reader hearing the uptime clock every second and the
// traffic counters with every sample.
void TestScreenReader::countersTickWithoutEvents()
{
    signInWithLocations();
    if (QTest::currentTestFailed())
        return;
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    scriptCore(false);
    tunnel.connectFromUi();
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    QTRY_VERIFY(tunnel.hasStats());
    QQuickItem *screen = item(QStringLiteral("connectScreen"));
    QVERIFY(screen);
    // The screen's own ticker stops: the test ticks its clock, ten seconds
    // at once.
    QObject *ticker = screen->findChild<QObject *>(QStringLiteral("uptimeTicker"));
    QVERIFY(ticker);
    QVERIFY(ticker->setProperty("running", false));
    QTest::qWait(50);

    EventEar ear;
    const QDateTime since = tunnel.connectedSince();
    for (int second = 1; second <= 10; ++second) {
        const QString uptimeBefore = m_ui->read(QStringLiteral("uptimeText"), "text").toString();
        const QString trafficBefore = m_ui->read(QStringLiteral("trafficText"), "text").toString();
        QVERIFY(screen->setProperty("now", since.addSecs(60 + second)));
        m_core.setResult("HalvexGetStats", qPrintable(statsSample(second * 150000, second * 900000)));
        tunnel.refreshStats();
        // Each tick shows on the screen: the labels did change.
        QTRY_VERIFY(m_ui->read(QStringLiteral("trafficText"), "text").toString() != trafficBefore);
        QVERIFY2(m_ui->read(QStringLiteral("uptimeText"), "text").toString() != uptimeBefore, qPrintable(uptimeBefore));
    }
    QStringList events;
    for (const Heard &event : std::as_const(ear.heard))
        events << event.describe();
    QVERIFY2(events.isEmpty(), qPrintable(events.join(QLatin1Char('\n'))));
}

void TestScreenReader::secretFieldsGiveNothingTypedAway_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("name");
    QTest::newRow("sign-in password") << "login"
                                      << "login-password"
                                      << "demo-password-1"
                                      << "Password";
    QTest::newRow("sign-up password") << "signup"
                                      << "signup-password"
                                      << "Zq7-hidden!"
                                      << "Password";
    QTest::newRow("passphrase") << "passphrase"
                                << "passphrase-secret"
                                << "maple-otter-quartz"
                                << "Passphrase";
    QTest::newRow("attach e-mail password") << "attach"
                                            << "attachPasswordField"
                                            << "s3cret-Attach"
                                            << "Password";
    QTest::newRow("PIN prompt") << "pinPrompt"
                                << "pinPromptField"
                                << "4826"
                                << "Enter PIN";
    QTest::newRow("PIN set-up") << "pinSetup"
                                << "pinSetupField"
                                << "7391"
                                << "Set a PIN";
    QTest::newRow("PIN set-up confirmation") << "pinConfirm"
                                             << "pinConfirmField"
                                             << "7391"
                                             << "Confirm PIN";
    // The lock screen has no field: the PIN typed there shows as dots.
    QTest::newRow("lock screen") << "lock"
                                 << ""
                                 << "258"
                                 << "";
}

void TestScreenReader::spokenLocation_data()
{
    QTest::addColumn<QVariant>("location");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("spoken");
    // Countries are named as the catalogue names them, in Russian.
    QTest::newRow("country and city") << QVariant(
        QVariantMap{{QStringLiteral("countryCode"), QStringLiteral("NL")},
                    {QStringLiteral("cityName"), QStringLiteral("Amsterdam")}})
                                      << "127.0.0.1:8790" << QStringLiteral("Нидерланды, Amsterdam");
    QTest::newRow("country only") << QVariant(QVariantMap{{QStringLiteral("countryCode"), QStringLiteral("DE")}})
                                  << "127.0.0.1:8790" << QStringLiteral("Германия");
    QTest::newRow("not in the catalogue") << QVariant() << "127.0.0.1:8790"
                                          << "127.0.0.1:8790";
    QTest::newRow("no country code") << QVariant(QVariantMap{{QStringLiteral("cityName"), QStringLiteral("Oslo")}})
                                     << "vpn.example.net:443"
                                     << "vpn.example.net:443";
}

// Guards against the sentence a reader hears for the exit: a server the
// catalogue does not know called a function that no longer exists, so the
// announcement lost its place altogether.
void TestScreenReader::spokenLocation()
{
    QFETCH(QVariant, location);
    QFETCH(QString, server);
    QFETCH(QString, spoken);

    m_rig = std::make_unique<UiAppRig>();
    QVERIFY(m_rig->start());
    QQmlComponent component(&m_rig->app->engine());
    component.setData("import Halvex\nSpokenLocation {}", QUrl(QStringLiteral("qrc:/tst_spoken_location.qml")));
    std::unique_ptr<QObject> words(component.createWithInitialProperties(
        {{QStringLiteral("location"), location}, {QStringLiteral("server"), server}}));
    QVERIFY2(words, qPrintable(component.errorString()));
    QCOMPARE(words->property("text").toString(), spoken);
}

// Guards against a password or PIN read in clear from the accessibility
// tree (the sign-in field gave its text, "demo-password-1", to any reader),
// through a text event as it is typed, or a field left without a name.
void TestScreenReader::secretFieldsGiveNothingTypedAway()
{
    QFETCH(QString, where);
    QFETCH(QString, field);
    QFETCH(QString, secret);
    QFETCH(QString, name);

    m_rig = std::make_unique<UiAppRig>();
    if (where == QLatin1String("attach"))
        m_rig->seedSession();
    if (where == QLatin1String("lock") || where.startsWith(QLatin1String("pin"))) {
        m_rig->seedSession();
        const QString salt = PinDigest::newSalt();
        AwaitTask::run(m_rig->secure.write(LockProvider::PinSaltKey, salt));
        AwaitTask::run(m_rig->secure.write(LockProvider::PinHashKey, PinDigest::digest(QStringLiteral("2580"), salt)));
    }
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QAccessible::setActive(true);
    const auto shown = [this](const QString &name) {
        return QTest::qWaitFor([&] { return m_rig->item(name) != nullptr; });
    };

    const auto create = [&](const char *url) -> QObject * {
        QQmlComponent component(&m_rig->app->engine(), QUrl(QString::fromLatin1(url)));
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(m_rig->window()->contentItem())}});
        if (!object)
            qWarning() << component.errorString();
        m_made = object;
        return object;
    };
    if (where == QLatin1String("login") || where == QLatin1String("signup") || where == QLatin1String("passphrase")) {
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
        QQuickItem *login = m_rig->item(QStringLiteral("loginScreen"));
        QVERIFY(login);
        if (where == QLatin1String("signup"))
            QVERIFY(login->setProperty("tab", 1));
        if (where == QLatin1String("passphrase"))
            QMetaObject::invokeMethod(login, "openScreen", Q_ARG(QVariant, QStringLiteral("passphraseLogin")));
    } else if (where == QLatin1String("attach")) {
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
        QObject *dialog = create("qrc:/Halvex/AttachEmailDialog.qml");
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "openEmpty");
    } else if (where == QLatin1String("pinPrompt")) {
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lock"));
        QVERIFY(AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("2580"))));
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
        QObject *dialog = create("qrc:/Halvex/PinPromptDialog.qml");
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "show");
    } else if (where == QLatin1String("pinSetup") || where == QLatin1String("pinConfirm")) {
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lock"));
        QVERIFY(AwaitTask::run(m_rig->app->lock().tryUnlockWithPin(QStringLiteral("2580"))));
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
        QObject *setup = create("qrc:/Halvex/PinSetupScreen.qml");
        QVERIFY(setup);
        QVERIFY(qobject_cast<QQuickItem *>(setup));
        qobject_cast<QQuickItem *>(setup)->setSize(m_rig->window()->size());
        if (where == QLatin1String("pinConfirm")) {
            QVERIFY(QQmlProperty::write(m_rig->item(QStringLiteral("pinSetupField")), QStringLiteral("text"), secret));
            QMetaObject::invokeMethod(setup, "next");
        }
    } else {
        QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("lock"));
        QVERIFY(shown(QStringLiteral("pinLockScreen")));
    }

    QQuickItem *input = nullptr;
    if (!field.isEmpty()) {
        QVERIFY2(shown(field), qPrintable(field));
        input = m_rig->item(field);
        QVERIFY(m_rig->settled());
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
    } else {
        QQuickItem *screen = m_rig->item(QStringLiteral("pinLockScreen"));
        screen->forceActiveFocus();
        QTRY_VERIFY(screen->hasActiveFocus());
    }

    EventEar ear;
    for (const QChar key : secret)
        QTest::keyClick(m_rig->window(), key.toLatin1());
    if (input)
        QCOMPARE(input->property("text").toString(), secret);
    else
        QCOMPARE(m_rig->item(QStringLiteral("pinLockScreen"))->property("entered").toString(), secret);

    // Nothing typed went out with an event.
    for (const Heard &event : std::as_const(ear.heard)) {
        for (const QChar typed : secret) {
            if (typed.isLetterOrNumber())
                QVERIFY2(!event.payload.contains(typed), qPrintable(event.describe()));
        }
        QVERIFY2(!event.name.contains(secret), qPrintable(event.describe()));
    }

    if (input) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(input);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().passwordEdit);
        // The field reads as the dots it shows, one per character typed.
        const QString value = iface->text(QAccessible::Value);
        for (const QChar typed : secret)
            QVERIFY2(!value.contains(typed), qPrintable(value));
        QCOMPARE(value.size(), secret.size());
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), secret.size());
        QCOMPARE(text->text(0, text->characterCount()), value);
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), value);
        // It still says what it is for.
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    // Nowhere in the window's tree.
    QStringList texts;
    collectTexts(QAccessible::queryAccessibleInterface(m_rig->window()), texts);
    QVERIFY(texts.size() > 10);
    for (const QString &said : std::as_const(texts))
        QVERIFY2(!said.contains(secret), qPrintable(said));
}

// Qt passes events on only while its platform bridge is active: on Linux
// while the accessibility bus says a screen reader runs, or always with this
// variable once the bridge has reached the bus. Both are set up before the
// application exists, as a user's session has them.
int main(int argc, char **argv)
{
    OwnSessionBus bus;
    const QString failed = bus.start();
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return 1;
    }
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QGuiApplication app(argc, argv);
    TestScreenReader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_reader.moc"
