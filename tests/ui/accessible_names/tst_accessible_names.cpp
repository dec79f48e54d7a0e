// SPDX-License-Identifier: MIT
// Every screen as a screen reader reads it: the sign-in screens, the four
// sections and their navigation, each screen a section opens, the setup
// wizard, and every dialog and sheet they hold, signed in to the
// emulator's demo account on the fake core. Each row walks the
// accessibility tree of its screen (AccessibleTreeAudit) and fails on a
// control without a name of its own, of the wrong kind or without its
// state, and on decorations in the tree; it prints the counts per screen
// (interactive / unnamed / badly named / wrong role or missing state /
// decorations).
#include "services/account/AccountProvider.h"
#include "services/lock/LockProvider.h"
#include "services/host/UserAgent.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"

#include "AccessibleTreeAudit.h"
#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/ProductScreens.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

enum class Opens {
    LoginTab,      // target: the tab's index
    GateScreen,    // target: the gate's key of the screen
    Section,       // index: the section
    RoutesView,    // index: the routes section's view
    Navigation,    // target: the navigation's objectName, size: the layout
    StackScreen,   // target: the file pushed on the main screen's stack
    TicketThread,  // a ticket's conversation, opened from the list
    PinSetup,      // the PIN setup, opened from the app lock's settings
    Wizard,        // the setup wizard, every page
    LockScreen,    // the PIN lock over the window
    PaidLocations, // the locations on a paid plan, a country expanded
};

const QSize kWide(1000, 720);

const char *kPolicyStatus =
    R"({"active":true,"reason":"","bundle_rev":4,"active_rule_count":52,"categories":[)"
    R"({"code":"streaming","name":"Streaming","description":"Video sites","default_action":"bypass",)"
    R"("server_enabled":true,"user_override":null,"action_override":"","rule_count":12},)"
    R"({"code":"ads","name":"Ads","description":"Ad networks","default_action":"bypass",)"
    R"("server_enabled":true,"user_override":false,"action_override":"block","rule_count":40}]})";
const QSize kNarrow(400, 760);

QQuickItem *popupItem(QObject *popup)
{
    for (auto *at = popup->property("contentItem").value<QQuickItem *>(); at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
    }
    return nullptr;
}

bool madeOf(const QObject *object, QLatin1String type)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()).startsWith(type))
            return true;
    }
    return false;
}

// The nodes of the window's accessibility tree, as a screen reader walks it
// from the window, that stand for the item: its own, or, for an item the
// tree passes through (a plain Item, a layout, an ignored item), those of
// the nearest items below it that are in the tree.
void accessibleRoots(QAccessibleInterface *node, const QQuickItem *item, QList<QAccessibleInterface *> &roots)
{
    if (!node || !node->isValid() || node->state().invisible)
        return;
    const auto *at = qobject_cast<const QQuickItem *>(node->object());
    if (at && (at == item || item->isAncestorOf(at))) {
        roots.append(node);
        return;
    }
    for (int i = 0; i < node->childCount(); ++i)
        accessibleRoots(node->child(i), item, roots);
}

QString popupName(QObject *popup)
{
    if (!popup->objectName().isEmpty())
        return popup->objectName();
    QString type = QString::fromLatin1(popup->metaObject()->className());
    type.remove(QRegularExpression(QStringLiteral("_QML(TYPE)?_\\d+$")));
    return type;
}

} // namespace

Q_DECLARE_METATYPE(Opens)

class TestAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyScreen_data();
    void everyScreen();

private:
    bool signIn();
    void open(Opens opens, const QString &target, int index, QSize size);
    void openStackScreen(const QString &file, const QVariantMap &properties);
    void openPaidLocations(const QString &country);
    void audit(const QString &where, QQuickItem *root);
    void auditPopupsOf(QQuickItem *root, const QString &where);
    void auditWizard();
    void auditOtherTabs(QQuickItem *root, const QString &where);
    bool settle();

    FakeCore m_core;
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    QStringList m_findings;
    QStringList m_seenPopups;
    QStringList m_counts;
    QPointer<QQuickItem> m_root;
};

void TestAccessibleNames::initTestCase()
{
    QVERIFY(m_core.loaded());
    // A screen reader listens from the start, as when Orca runs before the
    // client: the platform's accessibility is on, so every control sets up
    // its role, name and states as it is made and follows their changes.
    // (This process has no accessibility bus that would turn it on.)
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    m_ui->rig->window()->resize(kWide);
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    // Two policy categories, one of them overridden by the user.
    m_core.setResult("HalvexGetPolicyStatus", kPolicyStatus);
    // Lines for the log screen.
    const QString log = m_ui->rig->host.coreLogPath();
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    QFile file(log);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("2027-01-03T09:22:37.771Z start (desktop VPN): server=nl-ams-3.edge.halvex.net:443\n");
}

void TestAccessibleNames::cleanupTestCase()
{
    m_core.reset();
    m_ui.reset();
    qInfo().noquote() << "screen: interactive / unnamed / badly named / wrong role or missing state / decorations\n"
                             + m_counts.join(QLatin1Char('\n'));
}

bool TestAccessibleNames::settle()
{
    if (!m_ui->stackSettled() || !m_ui->rig->settled())
        return false;
    QTest::qWait(300); // slides and fades
    return m_ui->rig->settled();
}

bool TestAccessibleNames::signIn()
{
    if (m_ui->rig->gatePage() == QLatin1String("main"))
        return true;
    // The gate's own screens (QR, passphrase) leave with the session.
    if (auto *screens = m_ui->item(QStringLiteral("gateScreens")))
        QMetaObject::invokeMethod(screens, "clear");
    // A newer release for the update banner.
    m_server.call("POST", QStringLiteral("/__control/updates/linux"), {{"version", "99.2.0"}});
    if (!m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword))
        return false;
    AwaitTask::run(m_ui->rig->app->update().checkNow());
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    // The kill switch's banner shows while disconnected.
    tunnel.setKillSwitchFromUi(true);
    // A direct domain for the policies' list.
    m_ui->rig->app->split().addExcludedDomain(QStringLiteral("intranet.example"));
    TunnelConfig config;
    config.server = QStringLiteral("nl-ams-3.edge.halvex.net:443");
    tunnel.addConfig(config);
    tunnel.selectConfig(tunnel.configs().size() - 1);
    return true;
}

void TestAccessibleNames::everyScreen_data()
{
    QTest::addColumn<Opens>("opens");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");

    QTest::newRow("sign in") << Opens::LoginTab << QString() << 0 << kWide;
    QTest::newRow("sign up") << Opens::LoginTab << QString() << 1 << kWide;
    QTest::newRow("qr sign-in") << Opens::GateScreen << QStringLiteral("qrLogin") << 0 << kWide;
    QTest::newRow("passphrase sign-in") << Opens::GateScreen << QStringLiteral("passphraseLogin") << 0 << kWide;
    QTest::newRow("passphrase sign-up") << Opens::GateScreen << QStringLiteral("passphraseSignup") << 0 << kWide;

    for (const ProductScreens::Section &section : ProductScreens::sections()) {
        if (section.index != 1)
            QTest::newRow(qPrintable(section.name)) << Opens::Section << QString() << section.index << kWide;
    }
    const char *routesViews[] = {"locations", "policies", "network"};
    for (int view = 0; view < 3; ++view)
        QTest::addRow("routes %s", routesViews[view]) << Opens::RoutesView << QString() << view << kWide;
    QTest::newRow("navigation rail") << Opens::Navigation << QStringLiteral("navigationRail") << 0 << kWide;
    QTest::newRow("navigation bar") << Opens::Navigation << QStringLiteral("bottomBar") << 0 << kNarrow;

    QList<ProductScreens::Screen> screens = ProductScreens::sectionScreens();
    for (const ProductScreens::ListScreen &list : ProductScreens::accountListScreens())
        screens.append({list.file, list.name, {list.ready, list.empty}, list.file == QLatin1String("SessionsScreen")});
    screens += ProductScreens::planAndQrScreens();
    for (const ProductScreens::Screen &screen : std::as_const(screens))
        QTest::newRow(qPrintable(screen.name)) << Opens::StackScreen << screen.file << 0 << kWide;
    QTest::newRow("ticket thread") << Opens::TicketThread << QString() << 0 << kWide;
    QTest::newRow("pin setup") << Opens::PinSetup << QString() << 0 << kWide;
    QTest::newRow("setup wizard") << Opens::Wizard << QString() << 0 << kWide;
    QTest::newRow("pin lock") << Opens::LockScreen << QString() << 0 << kWide;
    // Last: the plan changes for the rest of the run.
    QTest::newRow("routes locations pro") << Opens::PaidLocations << QStringLiteral("DE") << 0 << kWide;
}

void TestAccessibleNames::everyScreen()
{
    QFETCH(Opens, opens);
    QFETCH(QString, target);
    QFETCH(int, index);
    QFETCH(QSize, size);
    m_findings.clear();
    m_seenPopups.clear();

    open(opens, target, index, size);
    if (QTest::currentTestFailed())
        return;
    if (opens == Opens::Wizard) {
        auditWizard();
    } else {
        QVERIFY(m_root);
        const QString where = QString::fromLatin1(QTest::currentDataTag());
        audit(where, m_root);
        auditPopupsOf(m_root, where);
        // Some screens go away with a popup they open (a confirmation that
        // leaves them).
        if (m_root)
            auditOtherTabs(m_root, where);
    }
    if (opens == Opens::LockScreen) {
        // The rows after it find the window unlocked, without a PIN.
        LockProvider &lock = m_ui->rig->app->lock();
        QVERIFY(AwaitTask::run(lock.tryUnlockWithPin(QStringLiteral("2580"))));
        AwaitTask::run(lock.reset());
        QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("main"));
    }
    // One line each: a failure's message is cut short.
    for (const QString &line : std::as_const(m_findings))
        qWarning().noquote() << "FINDING" << line;
    QVERIFY2(m_findings.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(m_findings.size())));
}

void TestAccessibleNames::open(Opens opens, const QString &target, int index, QSize size)
{
    m_root = nullptr;
    QQuickWindow *window = m_ui->rig->window();
    if (window->size() != size) {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
    }
    if (opens == Opens::LoginTab || opens == Opens::GateScreen) {
        QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("login"));
        if (auto *screens = m_ui->item(QStringLiteral("gateScreens")))
            QMetaObject::invokeMethod(screens, "clear");
        QQuickItem *login = m_ui->item(QStringLiteral("loginScreen"));
        QVERIFY(login && login->setProperty("tab", index));
        if (opens == Opens::LoginTab) {
            QVERIFY(settle());
            m_root = login;
        } else {
            QVariant opened;
            QVERIFY(QMetaObject::invokeMethod(m_ui->item(QStringLiteral("authGate")), "openScreen",
                                              Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, target)));
            QVERIFY(settle());
            m_root = opened.value<QQuickItem *>();
        }
        return;
    }

    QVERIFY(signIn());
    QVERIFY(m_ui->closeScreens());
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    if (opens == Opens::LockScreen) {
        QVERIFY(AwaitTask::run(m_ui->rig->app->lock().setPin(QStringLiteral("2580"))));
        m_ui->rig->app->lock().lockNow();
        QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("lock"));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("pinKeypad")));
        QVERIFY(settle());
        m_root = m_ui->item(QStringLiteral("pinLockScreen"));
        return;
    }
    if (opens == Opens::PaidLocations) {
        openPaidLocations(target);
        return;
    }
    const int section = opens == Opens::RoutesView ? 1
                        : opens == Opens::Section  ? index
                        : opens == Opens::Wizard   ? 0
                                                   : -1;
    if (section >= 0) {
        QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section));
        const ProductScreens::Section &shown = ProductScreens::sections().at(section);
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(shown.root), 10000);
        if (opens == Opens::RoutesView)
            QVERIFY(m_ui->write(shown.root, "segment", index));
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(shown.ready), 10000);
        QVERIFY(settle());
        m_root = m_ui->item(shown.root);
        return;
    }
    switch (opens) {
    case Opens::Navigation:
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(target), 10000);
        QVERIFY(settle());
        m_root = m_ui->item(target);
        return;
    case Opens::StackScreen: {
        QVariantMap properties;
        bool wantsNavigator = target == QLatin1String("SessionsScreen");
        for (const ProductScreens::Screen &screen :
             ProductScreens::sectionScreens() + ProductScreens::planAndQrScreens()) {
            if (screen.file == target) {
                properties = screen.properties;
                wantsNavigator = screen.wantsNavigator;
            }
        }
        if (wantsNavigator)
            properties.insert(QStringLiteral("navigator"), QVariant::fromValue(main));
        openStackScreen(target, properties);
        return;
    }
    case Opens::TicketThread:
        openStackScreen(QStringLiteral("SupportTicketsScreen"), {});
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("ticketRow0")), 10000);
        QVERIFY(m_ui->click(QStringLiteral("ticketRow0")));
        QTRY_COMPARE(m_ui->read(QStringLiteral("screenStack"), "depth").toInt(), 2);
        QVERIFY(settle());
        m_root = m_ui->read(QStringLiteral("screenStack"), "currentItem").value<QQuickItem *>();
        return;
    case Opens::PinSetup: {
        openStackScreen(QStringLiteral("SecuritySettingsScreen"), {});
        if (QTest::currentTestFailed())
            return;
        QVariant setup;
        QVERIFY(
            QMetaObject::invokeMethod(m_root, "choosePin", Q_RETURN_ARG(QVariant, setup), Q_ARG(QVariant, QString())));
        QVERIFY(settle());
        m_root = setup.value<QQuickItem *>();
        return;
    }
    default:
        return;
    }
}

// The demo account given a pro subscription: a country of several servers
// expands into its server rows.
void TestAccessibleNames::openPaidLocations(const QString &country)
{
    AccountProvider &account = m_ui->rig->app->account();
    m_server.call("POST", QStringLiteral("/__control/accounts/billing"),
                  QJsonObject{{"account", AccountUiDriver::DemoEmail},
                              {"subscriptions", QJsonArray{QJsonObject{{"plan_code", "pro"}, {"status", "active"}}}}});
    AwaitTask::run(account.pullMe());
    QTRY_COMPARE(account.me()->plan, QStringLiteral("pro"));
    open(Opens::RoutesView, QString(), 0, kWide);
    if (QTest::currentTestFailed())
        return;
    const QString expand = QStringLiteral("countryExpand_") + country;
    QTRY_VERIFY(m_ui->shown(expand));
    QVERIFY(m_ui->click(expand));
    QTRY_VERIFY(m_ui->item(QStringLiteral("countryCard_") + country)->property("expanded").toBool());
    QVERIFY(settle());
}

void TestAccessibleNames::openStackScreen(const QString &file, const QVariantMap &properties)
{
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    QVariant opened;
    QVERIFY(QMetaObject::invokeMethod(main, "openScreen", Q_RETURN_ARG(QVariant, opened),
                                      Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/") + file + QStringLiteral(".qml")),
                                      Q_ARG(QVariant, properties)));
    // Its data comes from the emulator: the screen is read once it shows.
    QStringList ready;
    for (const ProductScreens::Screen &screen : ProductScreens::sectionScreens() + ProductScreens::planAndQrScreens()) {
        if (screen.file == file)
            ready = screen.ready;
    }
    for (const ProductScreens::ListScreen &list : ProductScreens::accountListScreens()) {
        if (list.file == file)
            ready = {list.ready, list.empty};
    }
    QTRY_VERIFY2_WITH_TIMEOUT(
        ready.isEmpty()
            || std::any_of(ready.begin(), ready.end(), [this](const QString &name) { return m_ui->shown(name); }),
        qPrintable(file), 10000);
    QVERIFY(settle());
    m_root = opened.value<QQuickItem *>();
}

void TestAccessibleNames::audit(const QString &where, QQuickItem *root)
{
    QList<QAccessibleInterface *> roots;
    accessibleRoots(QAccessible::queryAccessibleInterface(m_ui->rig->window()), root, roots);
    AccessibleTreeAudit audit;
    audit.inspect(roots);
    const AccessibleTreeAudit::Counts counts = audit.counts();
    m_counts << QStringLiteral("%1: %2 / %3 / %4 / %5 / %6")
                    .arg(where)
                    .arg(counts.interactive)
                    .arg(counts.unnamed)
                    .arg(counts.badlyNamed)
                    .arg(counts.wrongRoleOrState)
                    .arg(counts.decorative);
    const QStringList findings = audit.findings();
    for (const QString &finding : findings)
        m_findings << where + QStringLiteral(": ") + finding;
    if (!findings.isEmpty() || qEnvironmentVariableIsSet("HALVEX_A11Y_OUTLINE"))
        qInfo().noquote() << "tree of" << where << "\n" + audit.outline();
    // A walk that meets no control proves nothing.
    if (counts.interactive == 0)
        m_findings << where + QStringLiteral(": no control reached");
}

// Opens, one at a time, every dialog and sheet the screen holds (those it
// builds on demand too), and reads each.
void TestAccessibleNames::auditPopupsOf(QQuickItem *root, const QString &where)
{
    QList<QPointer<QObject>> popups;
    const QList<QObject *> objects = root->findChildren<QObject *>();
    for (QObject *object : objects) {
        const QMetaObject *meta = object->metaObject();
        if (object->inherits("QQuickPopup")) {
            // A drop-down is read with its box; tooltips and snackbars
            // have nothing to press; the wizard has a row of its own.
            if ((object->parent() && object->parent()->inherits("QQuickComboBox")) || object->inherits("QQuickToolTip")
                || madeOf(object, QLatin1String("HalvexSnackbar"))
                || object->objectName() == QLatin1String("setupWizard"))
                continue;
            popups.append(object);
        } else if (meta->indexOfMethod("get()") >= 0 && meta->indexOfProperty("popup") >= 0
                   && meta->indexOfProperty("instance") >= 0) {
            QVariant built;
            if (QMetaObject::invokeMethod(object, "get", Q_RETURN_ARG(QVariant, built)) && built.value<QObject *>())
                popups.append(built.value<QObject *>());
        }
    }
    for (const QPointer<QObject> &popup : std::as_const(popups)) {
        if (!popup)
            continue;
        const QString name = popupName(popup);
        if (m_seenPopups.contains(name))
            continue;
        m_seenPopups.append(name);
        QMetaObject::invokeMethod(popup, "open");
        if (!QTest::qWaitFor([&] { return !popup || popup->property("opened").toBool(); }, 5000) || !popup) {
            m_findings << where + QStringLiteral(" > ") + name + QStringLiteral(": did not open");
            continue;
        }
        QVERIFY(settle());
        audit(where + QStringLiteral(" > ") + name, popupItem(popup));
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY_WITH_TIMEOUT(!popup || !popup->property("visible").toBool(), 5000);
    }
}

// The pages behind the other tabs of the screen's tab bars (the routing
// rules' personal rules, the speed test's history), with their popups.
void TestAccessibleNames::auditOtherTabs(QQuickItem *root, const QString &where)
{
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    for (QQuickItem *bar : items) {
        if (!bar->inherits("QQuickTabBar") || !bar->isVisible())
            continue;
        const int first = bar->property("currentIndex").toInt();
        const int count = bar->property("count").toInt();
        for (int tab = 0; tab < count; ++tab) {
            if (tab == first)
                continue;
            QVERIFY(bar->setProperty("currentIndex", tab));
            QVERIFY(settle());
            const QString page = QStringLiteral("%1 / %2 tab %3").arg(where, bar->objectName()).arg(tab + 1);
            audit(page, root);
            auditPopupsOf(root, page);
        }
        QVERIFY(bar->setProperty("currentIndex", first));
        QVERIFY(settle());
    }
}

// Each page of the wizard, the questions with an answer chosen and the
// summary.
void TestAccessibleNames::auditWizard()
{
    QObject *wizard = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("setupWizard"));
    QVERIFY(wizard);
    QObject *controller = wizard->property("controller").value<QObject *>();
    QVERIFY(controller);
    QVERIFY(QMetaObject::invokeMethod(wizard, "show"));
    QTRY_VERIFY(wizard->property("opened").toBool());
    const int steps = controller->property("stepCount").toInt();
    QVERIFY(steps > 1);
    for (int step = 0; step < steps; ++step) {
        QTRY_COMPARE(controller->property("step").toInt(), step);
        if (controller->property("onQuestion").toBool()) {
            const QVariantList choices = controller->property("page").toMap().value(QStringLiteral("choices")).toList();
            QVERIFY(!choices.isEmpty());
            QMetaObject::invokeMethod(controller, "choose",
                                      Q_ARG(QVariant, choices.first().toMap().value(QStringLiteral("value"))));
        }
        QVERIFY(settle());
        audit(QStringLiteral("setup wizard page %1").arg(step + 1), popupItem(wizard));
        if (step + 1 < steps)
            QMetaObject::invokeMethod(controller, "next");
    }
    QMetaObject::invokeMethod(controller, "dismiss");
    QTRY_VERIFY(!wizard->property("visible").toBool());
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
