// SPDX-License-Identifier: MIT
// The keyboard alone, screen by screen, against the account server
// emulator's demo account: Tab and Shift+Tab go round every control a
// screen shows, in the order it shows them, and nothing else (nothing under
// a screen, sheet or dialog laid over it), each stop in view with the focus
// ring around it; Return and Enter press the focused row, switch or tab;
// Escape or the back button closes what a row opened and gives the focus
// back to that row.
#include "services/account/AccountProvider.h"

#include "FocusWalk.h"
#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/InstantTheme.h"
#include "support/ProductScreens.h"
#include "support/WindowPictures.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace FocusWalk;

namespace {

const QSize kWide(1000, 640);
const QSize kNarrow(400, 760);

// What a row of the walk table opens before walking.
enum class Target { Section, Screen, Popup };

} // namespace

Q_DECLARE_METATYPE(Target)

class TestKeyboardReach : public QObject {
    Q_OBJECT

    FakeCore m_core;
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;

    QQuickWindow *window() const { return m_ui->rig->window(); }
    QQuickItem *focused() const { return window()->activeFocusItem(); }
    QObject *mainScreen() const { return m_ui->item(QStringLiteral("mainScreen")); }

    // The popups (dialogs, sheets) on show: each draws in an item of the
    // window's overlay, whose QObject parent it is. A popup made inside a
    // page of the narrow layout is no QObject child of the window.
    QList<QObject *> shownPopups() const
    {
        QList<QObject *> popups;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (item->inherits("QQuickPopupItem") && item->isVisible() && item->parent())
                popups << item->parent();
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window()->contentItem());
        return popups;
    }

    // The popup called name that is open, else null.
    QObject *openPopup(const QString &name) const
    {
        for (QObject *popup : shownPopups()) {
            if (popup->objectName() == name && popup->property("opened").toBool())
                return popup;
        }
        return nullptr;
    }

    bool popupShown(const QString &name) const
    {
        const auto popups = shownPopups();
        return std::any_of(popups.begin(), popups.end(), [&](QObject *popup) { return popup->objectName() == name; });
    }

    // The item a popup draws in: its content and header and footer.
    static QQuickItem *popupItem(QObject *popup)
    {
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }

    // Signs in to the demo account once, after the sign-in screen's walk.
    bool signedIn()
    {
        return m_ui->account().signedIn()
               || m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword);
    }
    // Back to the section in a window of the size, nothing opened over it
    // and nothing focused.
    bool reset(int section, QSize size);
    // Presses Tab until the item called name has the focus; every stop on
    // the way is checked as in a walk.
    bool tabTo(const QString &name);
    // In view with its ring, waiting for a view to scroll to it; else why not.
    QString judgeStop(QQuickItem *stop, const std::function<bool(QQuickItem *)> &inScope) const;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signInScreenReachesEveryControl();
    void tabGoesRoundEveryControl_data();
    void tabGoesRoundEveryControl();
    void returnOpensAndEscapeGivesFocusBack_data();
    void returnOpensAndEscapeGivesFocusBack();
    void returnPressesSwitchesAndTabs_data();
    void returnPressesSwitchesAndTabs();
    void nestedScreensGiveFocusBackInTurn();
    void returnOpensAFocusedDropDown();
    void focusRingPictures_data();
    void focusRingPictures();
};

void TestKeyboardReach::initTestCase()
{
    QVERIFY(m_core.loaded());
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
    // As with a screen reader running from the start: every control sets up
    // its role and name as it is made.
    QAccessible::setActive(true);
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void TestKeyboardReach::cleanupTestCase()
{
    m_core.reset();
    m_ui.reset();
}

bool TestKeyboardReach::reset(int section, QSize size)
{
    // Tool tips and snackbars come and go by themselves.
    const auto closable = [](QObject *popup) { return popup->property("modal").toBool(); };
    for (QObject *popup : shownPopups()) {
        if (closable(popup))
            QMetaObject::invokeMethod(popup, "close");
    }
    if (!QTest::qWaitFor(
            [&] {
                const auto popups = shownPopups();
                return std::none_of(popups.begin(), popups.end(), closable);
            },
            5000))
        return false;
    if (!m_ui->closeScreens())
        return false;
    window()->resize(size);
    if (!QTest::qWaitFor([&] { return window()->size() == size; }, 5000))
        return false;
    QObject *main = mainScreen();
    if (!main || !QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section)))
        return false;
    // The routes open on Locations.
    if (section == 1 && m_ui->item(QStringLiteral("routesScreen")))
        m_ui->write(QStringLiteral("routesScreen"), "segment", 0);
    const ProductScreens::Section &wanted = ProductScreens::sections().at(section);
    if (!QTest::qWaitFor([&] { return m_ui->shown(wanted.ready); }, 10000) || !m_ui->stackSettled()
        || !m_ui->rig->settled())
        return false;
    // The narrow pages slide 260 ms to the section.
    QTest::qWait(300);
    window()->contentItem()->forceActiveFocus();
    return true;
}

QString TestKeyboardReach::judgeStop(QQuickItem *stop, const std::function<bool(QQuickItem *)> &inScope) const
{
    if (!inScope(stop))
        return QStringLiteral("Tab reached %1, outside what is shown in front").arg(nameOf(stop));
    QQuickItem *ring = m_ui->item(QStringLiteral("focusRing"));
    if (!QTest::qWaitFor([&] { return inView(stop) && ringAround(stop, ring); }, 2000)) {
        return QStringLiteral("%1 is focused %2")
            .arg(nameOf(stop), inView(stop) ? QStringLiteral("without its ring") : QStringLiteral("out of view"));
    }
    return {};
}

bool TestKeyboardReach::tabTo(const QString &name)
{
    const auto anywhere = [](QQuickItem *) { return true; };
    for (int press = 0; press < 120; ++press) {
        QTest::keyClick(window(), Qt::Key_Tab);
        QQuickItem *now = focused();
        if (!now)
            break;
        const QString failure = judgeStop(now, anywhere);
        if (!failure.isEmpty()) {
            qWarning().noquote() << failure;
            return false;
        }
        if (now->objectName() == name)
            return true;
    }
    qWarning().noquote() << "Tab never reached" << name;
    return false;
}

// The sign-in screen: the e-mail and password fields, the eye that shows
// the password, the ways to sign in; and a screen opened over it.
void TestKeyboardReach::signInScreenReachesEveryControl()
{
    QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("login"));
    window()->resize(kWide);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("login-password")));
    QVERIFY(m_ui->rig->settled());
    QQuickItem *login = m_ui->item(QStringLiteral("loginScreen"));
    QVERIFY(login);
    const auto inScope = [login](QQuickItem *item) { return within(item, login); };
    QList<QQuickItem *> controls;
    collectControls(login, inScope, controls);
    QVERIFY2(controls.contains(m_ui->item(QStringLiteral("login-password-eye"))), "the eye is a control");

    const Walk forward = walk(window(), true, [&](QQuickItem *stop) { return judgeStop(stop, inScope); });
    QVERIFY2(forward.failure.isEmpty(), qPrintable(forward.failure));
    for (QQuickItem *control : std::as_const(controls))
        QVERIFY2(forward.cycle.contains(control),
                 qPrintable(QStringLiteral("Tab never reaches %1; it goes %2")
                                .arg(nameOf(control), namesOf(forward.cycle).join(QStringLiteral(", ")))));

    // A screen over the sign-in screen (the passphrase one) holds the focus
    // and gives it back to the button that opened it.
    window()->contentItem()->forceActiveFocus();
    QVERIFY(tabTo(QStringLiteral("method-passphraseLogin")));
    QQuickItem *opener = focused();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("passphraseLoginScreen")));
    QQuickItem *screen = m_ui->item(QStringLiteral("passphraseLoginScreen"));
    QTRY_VERIFY2(within(focused(), screen), qPrintable(nameOf(focused())));
    QTRY_VERIFY(!m_ui->read(QStringLiteral("gateScreens"), "busy").toBool());
    const auto onScreen = [&](QQuickItem *stop) {
        return judgeStop(stop, [screen](QQuickItem *item) { return within(item, screen); });
    };
    const Walk over = walk(window(), true, onScreen);
    QVERIFY2(over.failure.isEmpty(), qPrintable(over.failure));
    QVERIFY(tabTo(QStringLiteral("screenBack")));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(m_ui->read(QStringLiteral("gateScreens"), "depth").toInt(), 0);
    QTRY_COMPARE(focused(), opener);
    QTRY_VERIFY(ringAround(opener, m_ui->item(QStringLiteral("focusRing"))));

    // Escape goes back too.
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("passphraseLoginScreen")));
    QTRY_VERIFY(within(focused(), m_ui->item(QStringLiteral("passphraseLoginScreen"))));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_COMPARE(m_ui->read(QStringLiteral("gateScreens"), "depth").toInt(), 0);
    QTRY_COMPARE(focused(), opener);
}

void TestKeyboardReach::tabGoesRoundEveryControl_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("segment");
    QTest::addColumn<QSize>("size");
    // A screen's file, or the row whose click opens the popup.
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("wantsNavigator");
    // The popup's objectName.
    QTest::addColumn<QString>("popup");

    for (const auto &[layout, size] : {std::pair{"wide", kWide}, std::pair{"narrow", kNarrow}}) {
        for (const ProductScreens::Section &section : ProductScreens::sections()) {
            const int segments = section.index == 1 ? 3 : 1;
            for (int segment = 0; segment < segments; ++segment) {
                const QString name =
                    segments > 1 ? QStringLiteral("%1 %2 %3").arg(section.name).arg(segment).arg(QLatin1String(layout))
                                 : QStringLiteral("%1 %2").arg(section.name, QLatin1String(layout));
                QTest::newRow(qPrintable(name))
                    << Target::Section << section.index << segment << size << QString() << false << QString();
            }
        }
    }
    const auto screens = ProductScreens::sectionScreens() + ProductScreens::planAndQrScreens();
    for (const ProductScreens::Screen &screen : screens) {
        QTest::newRow(qPrintable(QStringLiteral("screen %1").arg(screen.name)))
            << Target::Screen << 2 << 0 << kWide << screen.file << screen.wantsNavigator << QString();
    }
    for (const ProductScreens::ListScreen &screen : ProductScreens::accountListScreens()) {
        QTest::newRow(qPrintable(QStringLiteral("screen %1").arg(screen.name)))
            << Target::Screen << 2 << 0 << kWide << screen.file << false << QString();
    }
    QTest::newRow("theme sheet") << Target::Popup << 3 << 0 << kWide << QStringLiteral("themeRow") << false
                                 << QStringLiteral("themePicker");
    QTest::newRow("dns sheet") << Target::Popup << 3 << 0 << kWide << QStringLiteral("dnsRow") << false
                               << QStringLiteral("dnsPicker");
    QTest::newRow("help sheet") << Target::Popup << 3 << 0 << kWide << QStringLiteral("vpnModeRowHelp") << false
                                << QStringLiteral("vpnModeRowHelpSheet");
    QTest::newRow("sign-out dialog") << Target::Popup << 2 << 0 << kWide << QStringLiteral("accountSignOut") << false
                                     << QStringLiteral("signOutDialog");
    QTest::newRow("sign-out dialog narrow") << Target::Popup << 2 << 0 << kNarrow << QStringLiteral("accountSignOut")
                                            << false << QStringLiteral("signOutDialog");
}

// Every shown, enabled control of what is in front is a stop of one cycle
// of Tab presses, the cycle holds nothing else, its stops come in the order
// they are shown, and Shift+Tab goes the same way back.
void TestKeyboardReach::tabGoesRoundEveryControl()
{
    QFETCH(Target, target);
    QFETCH(int, section);
    QFETCH(int, segment);
    QFETCH(QSize, size);
    QFETCH(QString, opener);
    QFETCH(bool, wantsNavigator);
    QFETCH(QString, popup);
    QVERIFY(signedIn());
    QVERIFY(reset(section, size));

    QQuickItem *main = m_ui->item(QStringLiteral("mainScreen"));
    QQuickItem *stack = m_ui->item(QStringLiteral("screenStack"));
    QVERIFY(main);
    std::function<bool(QQuickItem *)> inScope;
    QQuickItem *root = nullptr;
    if (target == Target::Section) {
        if (segment > 0) {
            QVERIFY(m_ui->write(QStringLiteral("routesScreen"), "segment", segment));
            QTRY_VERIFY(m_ui->shown(segment == 1 ? QStringLiteral("policiesView") : QStringLiteral("networkView")));
            QVERIFY(m_ui->rig->settled());
            window()->contentItem()->forceActiveFocus();
        }
        // The section, its navigation and the status strip; not the other
        // pages of the narrow layout, nor the (empty) stack.
        const QString page = QStringLiteral("sectionPage%1").arg(section);
        root = main;
        inScope = [main, stack, page](QQuickItem *item) {
            if (!within(item, main) || within(item, stack))
                return false;
            for (QQuickItem *at = item; at && at != main; at = at->parentItem()) {
                if (QRegularExpression(QStringLiteral("^sectionPage\\d$")).match(at->objectName()).hasMatch()
                    && at->objectName() != page)
                    return false;
            }
            return true;
        };
    } else if (target == Target::Screen) {
        QVariantMap properties;
        if (wantsNavigator)
            properties.insert(QStringLiteral("navigator"), QVariant::fromValue<QObject *>(main));
        QVERIFY(m_ui->openScreen(opener, properties));
        root = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(root);
        // The screen holds the focus from the start.
        QTRY_VERIFY2(within(focused(), root), qPrintable(nameOf(focused())));
        // Lists and forms fill in from the emulator.
        QTest::qWait(500);
        QVERIFY(m_ui->rig->settled());
        inScope = [root](QQuickItem *item) { return within(item, root); };
    } else {
        QVERIFY(m_ui->click(opener));
        QTRY_VERIFY(openPopup(popup));
        QVERIFY(m_ui->rig->settled());
        root = popupItem(openPopup(popup));
        QVERIFY(root);
        QTRY_VERIFY2(within(focused(), root), qPrintable(nameOf(focused())));
        inScope = [root](QQuickItem *item) { return within(item, root); };
    }

    QList<QQuickItem *> controls;
    collectControls(root, inScope, controls);
    QVERIFY2(!controls.isEmpty(), "a walk past no controls proves nothing");

    const auto judge = [&](QQuickItem *stop) { return judgeStop(stop, inScope); };
    const Walk forward = walk(window(), true, judge);
    QVERIFY2(forward.failure.isEmpty(), qPrintable(forward.failure));
    for (QQuickItem *control : std::as_const(controls)) {
        QVERIFY2(forward.cycle.contains(control),
                 qPrintable(QStringLiteral("Tab never reaches %1; it goes %2")
                                .arg(nameOf(control), namesOf(forward.cycle).join(QStringLiteral(", ")))));
    }

    // In one scrolling view, no stop lies wholly above the one before.
    for (qsizetype i = 1; i < forward.cycle.size(); ++i) {
        QQuickItem *before = forward.cycle.at(i - 1);
        QQuickItem *after = forward.cycle.at(i);
        QQuickItem *view = scroller(after);
        if (!view || scroller(before) != view)
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        const QRectF a = before->mapRectToItem(content, QRectF(0, 0, before->width(), before->height()));
        const QRectF b = after->mapRectToItem(content, QRectF(0, 0, after->width(), after->height()));
        QVERIFY2(
            b.bottom() > a.top(),
            qPrintable(QStringLiteral("%1 comes after %2 but stands above it").arg(nameOf(after), nameOf(before))));
    }

    // A screen reader finds the same controls: every one it reports as
    // showing is a stop, and nothing a screen covers shows.
    QList<QQuickItem *> told;
    collectAccessibleControls(QAccessible::queryAccessibleInterface(window()), told);
    for (QQuickItem *item : std::as_const(told)) {
        if (!item->isEnabled())
            continue;
        if (!inScope(item)) {
            QVERIFY2(target == Target::Popup,
                     qPrintable(
                         QStringLiteral("a screen reader finds %1 showing under what is in front").arg(nameOf(item))));
            continue;
        }
        QVERIFY2(forward.cycle.contains(item),
                 qPrintable(QStringLiteral("a screen reader finds %1, which Tab never reaches").arg(nameOf(item))));
    }

    const Walk backward = walk(window(), false, judge);
    QVERIFY2(backward.failure.isEmpty(), qPrintable(backward.failure));
    QList<QQuickItem *> back = backward.leadIn + backward.cycle;
    std::reverse(back.begin(), back.end());
    // Backwards from the cycle's first stop: its last stop first, round to
    // the first again.
    QCOMPARE(namesOf(back.mid(0, forward.cycle.size())), namesOf(forward.cycle));
}

void TestKeyboardReach::returnOpensAndEscapeGivesFocusBack_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("segment");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("key");
    // The screen's root or the popup's objectName.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("isPopup");
    // The back button that closes it, or empty for Escape.
    QTest::addColumn<QString>("back");

    const int ret = Qt::Key_Return;
    const int enter = Qt::Key_Enter;
    QTest::newRow("account usage") << 2 << 0 << kWide << "accountUsage" << ret << "statsScreen" << false << "";
    QTest::newRow("account devices, back button")
        << 2 << 0 << kWide << "accountDevices" << enter << "devicesScreen" << false << "screenBack";
    QTest::newRow("account subscription narrow")
        << 2 << 0 << kNarrow << "accountManageSubscription" << ret << "subscriptionScreen" << false << "";
    QTest::newRow("account tickets") << 2 << 0 << kWide << "accountTickets" << ret << "supportTicketsScreen" << false
                                     << "";
    QTest::newRow("account sign out") << 2 << 0 << kWide << "accountSignOut" << ret << "signOutDialog" << true << "";
    QTest::newRow("settings app lock") << 3 << 0 << kWide << "appLockRow" << ret << "securitySettingsScreen" << false
                                       << "";
    QTest::newRow("settings theme") << 3 << 0 << kWide << "themeRow" << ret << "themePicker" << true << "";
    QTest::newRow("settings language narrow")
        << 3 << 0 << kNarrow << "languageRow" << enter << "languagePicker" << true << "";
    QTest::newRow("settings dns") << 3 << 0 << kWide << "dnsRow" << ret << "dnsPicker" << true << "";
    QTest::newRow("settings fingerprint")
        << 3 << 0 << kWide << "fingerprintRow" << ret << "fingerprintPicker" << true << "";
    QTest::newRow("settings help") << 3 << 0 << kWide << "killSwitchRowHelp" << ret << "killSwitchRowHelpSheet" << true
                                   << "";
    QTest::newRow("settings speed test, back button")
        << 3 << 0 << kWide << "speedTestRow" << ret << "speedTestScreen" << false << "speedTestBack";
    QTest::newRow("settings logs") << 3 << 0 << kWide << "logsRow" << ret << "logScreen" << false << "";
    QTest::newRow("settings licences, back button")
        << 3 << 0 << kWide << "licensesRow" << ret << "licensesScreen" << false << "licensesBack";
    QTest::newRow("routes network dns") << 1 << 2 << kWide << "dnsRow" << ret << "dnsPicker" << true << "";
}

// A row reached with Tab opens its screen or popup with Return or Enter;
// Escape or the back button closes it and the row has the focus again,
// with its ring.
void TestKeyboardReach::returnOpensAndEscapeGivesFocusBack()
{
    QFETCH(int, section);
    QFETCH(int, segment);
    QFETCH(QSize, size);
    QFETCH(QString, row);
    QFETCH(int, key);
    QFETCH(QString, opened);
    QFETCH(bool, isPopup);
    QFETCH(QString, back);
    QVERIFY(signedIn());
    QVERIFY(reset(section, size));
    if (segment > 0) {
        QVERIFY(m_ui->write(QStringLiteral("routesScreen"), "segment", segment));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("networkView")));
        QVERIFY(m_ui->rig->settled());
    }

    QVERIFY(tabTo(row));
    QQuickItem *opener = focused();
    QTest::keyClick(window(), Qt::Key(key));
    if (isPopup) {
        QTRY_VERIFY(openPopup(opened));
        QTRY_VERIFY2(within(focused(), popupItem(openPopup(opened))), qPrintable(nameOf(focused())));
    } else {
        QTRY_VERIFY(m_ui->shown(opened));
        QVERIFY(m_ui->stackSettled());
        QTRY_VERIFY2(within(focused(), m_ui->item(opened)), qPrintable(nameOf(focused())));
    }

    if (back.isEmpty()) {
        QTest::keyClick(window(), Qt::Key_Escape);
    } else {
        QVERIFY(tabTo(back));
        QTest::keyClick(window(), Qt::Key_Return);
    }
    if (isPopup)
        QTRY_VERIFY(!popupShown(opened));
    else
        QTRY_COMPARE(m_ui->read(QStringLiteral("screenStack"), "depth").toInt(), 0);
    QTRY_COMPARE(nameOf(focused()), row);
    QCOMPARE(focused(), opener);
    QTRY_VERIFY(ringAround(opener, m_ui->item(QStringLiteral("focusRing"))));
}

void TestKeyboardReach::returnPressesSwitchesAndTabs_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // An item shown once the control is pressed, or empty for a switch
    // (its `checked` turns round).
    QTest::addColumn<QString>("shows");

    QTest::newRow("switch") << 3 << "closeToTrayRowSwitch" << int(Qt::Key_Return) << "";
    QTest::newRow("switch, keypad Enter") << 3 << "notificationsRowSwitch" << int(Qt::Key_Enter) << "";
    QTest::newRow("rail") << 0 << "railDestination2" << int(Qt::Key_Return) << "accountScreen";
    QTest::newRow("segment") << 1 << "segment1" << int(Qt::Key_Return) << "policiesView";
    // The first country of the catalogue.
    QTest::newRow("country row") << 1 << "countryHeader_" << int(Qt::Key_Enter) << "";
}

// Return and Enter press a focused switch, tab or segment as Space does.
void TestKeyboardReach::returnPressesSwitchesAndTabs()
{
    QFETCH(int, section);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(QString, shows);
    QVERIFY(signedIn());
    QVERIFY(reset(section, kWide));

    QString code;
    if (control == QLatin1String("countryHeader_")) {
        QTRY_VERIFY(m_ui->account().locations() && !m_ui->account().locations()->isEmpty());
        code = m_ui->account().locations()->first().code;
        control += code;
    }
    QVERIFY(tabTo(control));
    QQuickItem *item = focused();
    if (!shows.isEmpty()) {
        QVERIFY(!m_ui->shown(shows));
        QTest::keyClick(window(), Qt::Key(key));
        QTRY_VERIFY(m_ui->shown(shows));
        return;
    }
    if (!code.isEmpty()) {
        QVERIFY(m_ui->account().locationSelection().country.value_or(QString()) != code);
        QTest::keyClick(window(), Qt::Key(key));
        QTRY_COMPARE(m_ui->account().locationSelection().country.value_or(QString()), code);
        return;
    }
    const bool before = QQmlProperty::read(item, QStringLiteral("checked")).toBool();
    QTest::keyClick(window(), Qt::Key(key));
    QTRY_COMPARE(QQmlProperty::read(item, QStringLiteral("checked")).toBool(), !before);
    QTest::keyClick(window(), Qt::Key(key));
    QTRY_COMPARE(QQmlProperty::read(item, QStringLiteral("checked")).toBool(), before);
}

// A screen opened from a screen (the tickets from the support form):
// Escape gives the focus back to what opened each, the top one first.
void TestKeyboardReach::nestedScreensGiveFocusBackInTurn()
{
    QVERIFY(signedIn());
    QVERIFY(reset(2, kWide));
    QVERIFY(tabTo(QStringLiteral("accountSupport")));
    QQuickItem *row = focused();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("supportScreen")));
    QVERIFY(m_ui->stackSettled());
    QVERIFY(tabTo(QStringLiteral("supportOpenTickets")));
    QQuickItem *button = focused();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(m_ui->read(QStringLiteral("screenStack"), "depth").toInt(), 2);
    QVERIFY(m_ui->stackSettled());
    QTRY_VERIFY2(within(focused(), m_ui->item(QStringLiteral("supportTicketsScreen"))), qPrintable(nameOf(focused())));

    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_COMPARE(m_ui->read(QStringLiteral("screenStack"), "depth").toInt(), 1);
    QTRY_COMPARE(focused(), button);
    QTRY_VERIFY(ringAround(button, m_ui->item(QStringLiteral("focusRing"))));
    QVERIFY(m_ui->stackSettled());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_COMPARE(m_ui->read(QStringLiteral("screenStack"), "depth").toInt(), 0);
    QTRY_COMPARE(focused(), row);
}

// Return on a closed drop-down opens its list, as Space does; there,
// Return chooses and closes it.
void TestKeyboardReach::returnOpensAFocusedDropDown()
{
    QVERIFY(signedIn());
    QVERIFY(reset(2, kWide));
    QVERIFY(m_ui->openScreen(QStringLiteral("SupportScreen")));
    QVERIFY(tabTo(QStringLiteral("supportType")));
    QObject *list = focused()->property("popup").value<QObject *>();
    QVERIFY(list);
    QVERIFY(!list->property("visible").toBool());
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(list->property("opened").toBool());
    QTest::keyClick(window(), Qt::Key_Down);
    const int highlighted = focused()->property("highlightedIndex").toInt();
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_VERIFY(!list->property("visible").toBool());
    QCOMPARE(focused()->objectName(), QStringLiteral("supportType"));
    QCOMPARE(focused()->property("currentIndex").toInt(), highlighted);
}

void TestKeyboardReach::focusRingPictures_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("stop");
    // A screen or popup the stop's row opens first, and the stop inside it.
    QTest::addColumn<QString>("inside");
    QTest::addColumn<int>("variant");

    // Light and dark, wide and narrow (WindowPictures::standardVariants).
    QTest::newRow("account row") << 2 << "accountUsage"
                                 << "" << 0;
    QTest::newRow("settings row scrolled") << 3 << "licensesRow"
                                           << "" << 1;
    QTest::newRow("country row") << 1 << "countryHeader_NL"
                                 << "" << 0;
    QTest::newRow("sign out narrow") << 2 << "accountSignOut"
                                     << "" << 3;
    QTest::newRow("theme choice") << 3 << "themeRow"
                                  << "themeChoiceLight" << 1;
    QTest::newRow("usage screen") << 2 << "accountUsage"
                                  << "segment1" << 0;
}

// Pictures of the focus ring on rows, for a look by eye (the software
// scene graph draws them in the test's entry); each also checks the ring.
void TestKeyboardReach::focusRingPictures()
{
    QFETCH(int, section);
    QFETCH(QString, stop);
    QFETCH(QString, inside);
    QFETCH(int, variant);
    const WindowPictures::Variant &look = WindowPictures::standardVariants().at(variant);
    QVERIFY(signedIn());
    m_ui->rig->app->theme().setMode(look.mode);
    QVERIFY(reset(section, look.size));
    QVERIFY(tabTo(stop));
    if (!inside.isEmpty()) {
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(openPopup(QStringLiteral("themePicker"))
                    || m_ui->read(QStringLiteral("screenStack"), "depth").toInt() > 0);
        QVERIFY(m_ui->stackSettled());
        QVERIFY(tabTo(inside));
    }
    QQuickItem *ring = m_ui->item(QStringLiteral("focusRing"));
    QTRY_VERIFY(ringAround(focused(), ring));
    // The window's edge is dimmed under a sheet: its look is read inside it.
    const QString name = QStringLiteral("focus-")
                         + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const bool sheet = openPopup(QStringLiteral("themePicker"));
    QVERIFY(!WindowPictures::save(window(), name, look, 100, sheet ? 0.97 : 0.5, sheet ? 0.5 : 1.0).isEmpty());
    m_ui->rig->app->theme().setMode(ThemeProvider::Mode::Light);
}

QTEST_MAIN(TestKeyboardReach)
#include "tst_keyboard_reach.moc"
