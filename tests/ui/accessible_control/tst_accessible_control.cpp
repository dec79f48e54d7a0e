// SPDX-License-Identifier: MIT
#include "app/AccessibleControl.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// A window holding one control, `target`, that counts what it reports.
const char *const kWindow = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    id: window
    width: 400; height: 300; visible: true
    property int clicks: 0
    property int toggles: 0
    property bool wanted: false
    property Item target: holder.children[0]
    Item { id: holder; anchors.fill: parent
        %1
    }
}
)";

// Puts one control's QML in place of the %1 in kWindow and gives a test the window, the control
// and its accessible node. The engine holds the window, so items and nodes taken from here must
// not be used after this object is gone.
class AccessibleWindow {
public:
    explicit AccessibleWindow(const QString &control)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        // A control text with a %1 of its own must have it filled in before it comes here, as this
        // single arg() call fills only the marker of kWindow. loadData() throws nothing on bad
        // QML; the error shows only in loaded().
        m_engine.loadData(QString::fromUtf8(kWindow).arg(control).toUtf8());
        // As a screen reader that starts listening: the controls that exist
        // then set up their roles and names (without an accessibility bus the
        // platform never turns this on, and turns it off as a window opens).
        QAccessible::setActive(true);
    }

    // A QML error leaves the list of roots empty. Tests check this first, because window() takes
    // the first root without looking, and target(), accessible() and count() go through window().
    bool loaded() const { return m_engine.rootObjects().size() == 1; }
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst()); }
    // This is the first child of the holder, so for a control wrapped in an Item it is the wrapper
    // and not the control inside.
    QQuickItem *target() const { return window()->property("target").value<QQuickItem *>(); }
    QAccessibleInterface *accessible() const { return QAccessible::queryAccessibleInterface(target()); }
    // A property that does not exist reads as 0, so a misspelt name would pass a check for no
    // clicks.
    int count(const char *name) const { return window()->property(name).toInt(); }

private:
    QQmlApplicationEngine m_engine;
};

// A node may have no action interface at all; that counts as not having the action.
bool hasAction(QAccessibleInterface *node, const QString &action)
{
    return node->actionInterface() && node->actionInterface()->actionNames().contains(action);
}

} // namespace

// Each test builds its own AccessibleWindow on the stack, so clicks and toggles start from 0 and
// no focus or open popup is carried over from the row before.
class TestAccessibleControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void disabledControlsSayTheyAre_data();
    void disabledControlsSayTheyAre();
    void pressClicksAsAUserDoes_data();
    void pressClicksAsAUserDoes();
    void pressOnADisabledControlDoesNothing();
    void pressFocusesAsAClickDoes_data();
    void pressFocusesAsAClickDoes();
    void toggleKeepsTheHoldersBinding();
    void qmlsOwnPressActionComesFirst();
    void modalPopupHidesWhatItCovers_data();
    void modalPopupHidesWhatItCovers();
    void secretFieldsReadAsTheirDots_data();
    void secretFieldsReadAsTheirDots();
};

void TestAccessibleControl::initTestCase()
{
    // Done once before the first window exists, so the controls of all tests are made with it in
    // place.
    installAccessibleControls();
}

void TestAccessibleControl::disabledControlsSayTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("button") << "Button { text: 'Go' }" << false;
    QTest::newRow("disabled button") << "Button { text: 'Go'; enabled: false }" << true;
    QTest::newRow("disabled switch") << "Switch { text: 'IPv6'; enabled: false }" << true;
    QTest::newRow("delegate") << "ItemDelegate { text: 'Row' }" << false;
    // Disabled through its parent, as a whole card of rows is.
    QTest::newRow("inside a disabled item")
        << "Item { enabled: false; width: 200; height: 50\n Button { text: 'Go' } }" << true;
}

// Compares the node's disabled flag with the row's expectation, whether the control was disabled
// itself or through its parent.
void TestAccessibleControl::disabledControlsSayTheyAre()
{
    QFETCH(QString, control);
    QFETCH(bool, disabled);
    AccessibleWindow view(control);
    QVERIFY(view.loaded());
    QQuickItem *target = view.target();
    // The Item wrapper's own button is what a user meets.
    if (!target->inherits("QQuickControl"))
        target = target->childItems().constFirst();
    // Asked for directly, since view.accessible() would give the node of the wrapper.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(target);
    QVERIFY(node);
    // The flag is a bit field, and QCOMPARE needs the same type on both sides.
    QCOMPARE(bool(node->state().disabled), disabled);
}

// The %1 in each control is the place for the handlers that the test adds. The toggles column is
// the number of toggled signals expected from one action.
void TestAccessibleControl::pressClicksAsAUserDoes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("toggles");
    QTest::newRow("button") << "Button { id: b; text: 'Go'; %1 }" << QAccessibleActionInterface::pressAction() << 0;
    QTest::newRow("delegate row") << "ItemDelegate { text: 'Usage'; %1 }" << QAccessibleActionInterface::pressAction()
                                  << 0;
    // A tab is checkable: pressed, it becomes the selected one.
    QTest::newRow("tab button") << "TabButton { text: 'Policies'; %1 }" << QAccessibleActionInterface::pressAction()
                                << 1;
    QTest::newRow("switch toggled") << "Switch { text: 'IPv6'; %1 }" << QAccessibleActionInterface::toggleAction() << 1;
    QTest::newRow("switch pressed") << "Switch { text: 'IPv6'; %1 }" << QAccessibleActionInterface::pressAction() << 1;
    // A bare AbstractButton has no content to take a size from, so the row gives it one.
    QTest::newRow("plain abstract button")
        << "AbstractButton { width: 40; height: 40; %1 }" << QAccessibleActionInterface::pressAction() << 0;
}

void TestAccessibleControl::pressClicksAsAUserDoes()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(int, toggles);
    // Both handlers go into each row, so a plain button is also checked for not sending toggled.
    AccessibleWindow view(control.arg(QStringLiteral("onClicked: window.clicks++; onToggled: window.toggles++")));
    QVERIFY(view.loaded());
    QAccessibleInterface *node = view.accessible();
    QVERIFY(node);
    // Checked before the call, so that a missing action fails with the list of those offered and
    // not with a count of 0.
    QVERIFY2(hasAction(node, action),
             qPrintable(node->actionInterface() ? node->actionInterface()->actionNames().join(u',')
                                                : QStringLiteral("no actions")));
    // The counters are read right after this without waiting, so the click has to arrive before
    // doAction() returns.
    node->actionInterface()->doAction(action);
    // Exactly one: an action that clicked twice would fail as well as one that did nothing.
    QCOMPARE(view.count("clicks"), 1);
    QCOMPARE(view.count("toggles"), toggles);
    // The controls start unchecked, so one toggle must leave them checked. The tab button expects
    // 1 toggle and so checked true; the plain button expects 0 and stays false.
    QCOMPARE(view.target()->property("checked").toBool(), toggles == 1);
}

// The same button without enabled: false gives one click in pressClicksAsAUserDoes, so a count of
// 0 here comes from the disabled state. The action interface is used without a check and so must
// exist on a disabled button too.
void TestAccessibleControl::pressOnADisabledControlDoesNothing()
{
    AccessibleWindow view(QStringLiteral("Button { text: 'Go'; enabled: false; onClicked: window.clicks++ }"));
    QVERIFY(view.loaded());
    view.accessible()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(view.count("clicks"), 0);
}

// Qt.StrongFocus includes the click focus flag and Qt.TabFocus does not, so focused is true just
// for the policies under which a mouse click would move the focus.
void TestAccessibleControl::pressFocusesAsAClickDoes_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<bool>("focused");
    QTest::newRow("strong focus") << "Qt.StrongFocus" << true;
    QTest::newRow("click focus") << "Qt.ClickFocus" << true;
    QTest::newRow("tab focus only") << "Qt.TabFocus" << false;
    QTest::newRow("no focus") << "Qt.NoFocus" << false;
}

// A screen opened from a row gives the focus back to the control that had
// it: pressed from a screen reader, that must be the row, as after a click.
void TestAccessibleControl::pressFocusesAsAClickDoes()
{
    QFETCH(QString, policy);
    QFETCH(bool, focused);
    AccessibleWindow view(
        QStringLiteral("ItemDelegate { text: 'Usage'; focusPolicy: %1; onClicked: window.clicks++ }").arg(policy));
    QVERIFY(view.loaded());
    // hasActiveFocus() is true only in an active window. Without this wait the rows that expect
    // focus could fail though the press had set it.
    view.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(view.window()));
    view.accessible()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The click is expected under all four policies; only the focus differs.
    QCOMPARE(view.count("clicks"), 1);
    QCOMPARE(view.target()->hasActiveFocus(), focused);
}

// A switch whose holder decides: it shows `wanted` and asks for a change in
// onToggled. Qt's own toggle wrote `checked` and cut the binding.
void TestAccessibleControl::toggleKeepsTheHoldersBinding()
{
    // Nothing in the handler changes wanted, which starts as false, so this holder turns the
    // request down. It binds checked again and then counts the request.
    AccessibleWindow view(
        QStringLiteral("Switch { text: 'Kill switch'; checked: window.wanted\n"
                       "  onToggled: { checked = Qt.binding(() => window.wanted); window.toggles++ } }"));
    QVERIFY(view.loaded());
    view.accessible()->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(view.count("toggles"), 1);
    // The holder refused: the switch still shows its holder's value, and
    // follows it when the holder changes.
    QCOMPARE(view.target()->property("checked").toBool(), false);
    // Changing the property from C++ runs the bindings at once, so no wait is needed. With the
    // binding cut, checked would stay false here.
    view.window()->setProperty("wanted", true);
    QCOMPARE(view.target()->property("checked").toBool(), true);
}

// A press action handled in QML replaces the click. The handler counts in toggles and onClicked in
// clicks, so the two ways can be told apart: 1 and 0 mean only the QML handler ran.
void TestAccessibleControl::qmlsOwnPressActionComesFirst()
{
    AccessibleWindow view(QStringLiteral(
        "Button { text: 'Go'; onClicked: window.clicks++; Accessible.onPressAction: window.toggles++ }"));
    QVERIFY(view.loaded());
    view.accessible()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(view.count("toggles"), 1);
    QCOMPARE(view.count("clicks"), 0);
}

void TestAccessibleControl::modalPopupHidesWhatItCovers_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<bool>("covers");
    QTest::newRow("dialog") << "Dialog { modal: true; standardButtons: Dialog.Ok }" << true;
    QTest::newRow("drawer") << "Drawer { modal: true; width: 200; height: 300 }" << true;
    // A menu or a drop-down's list holds no one back from the page.
    QTest::newRow("non-modal popup") << "Popup { modal: false; width: 100; height: 100 }" << false;
}

// Under a modal dialog the page takes no input; offered to a screen reader
// as showing, a user could walk into controls they cannot reach.
void TestAccessibleControl::modalPopupHidesWhatItCovers()
{
    QFETCH(QString, popup);
    QFETCH(bool, covers);
    // The popup is held in a property of the button, so the button stays the holder's first child
    // and the popup can be found by name.
    AccessibleWindow view(QStringLiteral("Button { text: 'Under'; property QtObject popup: %1 }").arg(popup));
    QVERIFY(view.loaded());
    QVERIFY(QTest::qWaitForWindowExposed(view.window()));
    QAccessibleInterface *under = view.accessible();
    QVERIFY(under);
    // The button must show before the popup opens, or being invisible later would prove nothing.
    QVERIFY(!under->state().invisible);

    auto *shown = view.target()->property("popup").value<QObject *>();
    QVERIFY(shown);
    QMetaObject::invokeMethod(shown, "open");
    // opened turns true only once the enter transition has ended, so it is polled and not read
    // once.
    QTRY_VERIFY(shown->property("opened").toBool());
    QCOMPARE(bool(under->state().invisible), covers);
    // What the popup holds stays in the tree.
    auto *content = shown->property("contentItem").value<QQuickItem *>();
    // The content item may have no accessible node; the check below is then left out and the test
    // goes on.
    QAccessibleInterface *inside = content ? QAccessible::queryAccessibleInterface(content) : nullptr;
    if (inside)
        QVERIFY(!inside->state().invisible);

    QMetaObject::invokeMethod(shown, "close");
    // Waits for visible and not for opened, which is already false while the exit transition still
    // runs. After that the same node must show the button again.
    QTRY_VERIFY(!shown->property("visible").toBool());
    QVERIFY(!under->state().invisible);
}

// The last row is the counterpart: a field with normal echo must still read out its real text, so
// hiding the text of all fields would fail.
void TestAccessibleControl::secretFieldsReadAsTheirDots_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("secret");
    QTest::newRow("password field") << "TextField { echoMode: TextInput.Password }" << true;
    QTest::newRow("shown while typed") << "TextField { echoMode: TextInput.PasswordEchoOnEdit }" << true;
    QTest::newRow("no echo") << "TextField { echoMode: TextInput.NoEcho }" << true;
    QTest::newRow("plain text input")
        << "TextInput { width: 100; height: 20; echoMode: TextInput.Password; Accessible.role: Accessible.EditableText }"
        << true;
    QTest::newRow("e-mail field") << "TextField {}" << false;
}

void TestAccessibleControl::secretFieldsReadAsTheirDots()
{
    QFETCH(QString, control);
    QFETCH(bool, secret);
    AccessibleWindow view(control);
    QVERIFY(view.loaded());
    // The text holds two words to look for: "password" in the full readings and "demo" in the
    // reading by word.
    const QString typed = QStringLiteral("demo-password-1");
    view.target()->setProperty("text", typed);
    QAccessibleInterface *node = view.accessible();
    QVERIFY(node);
    QAccessibleTextInterface *text = node->textInterface();
    QVERIFY(text);
    const QString value = node->text(QAccessible::Value);
    const QString whole = text->text(0, text->characterCount());
    // A plain field must give the typed text both as its value and through the text interface; the
    // checks for secret fields do not apply to it.
    if (!secret) {
        QCOMPARE(value, typed);
        QCOMPARE(whole, typed);
        return;
    }
    // The value, the text interface and the name are separate ways to the same text, so each is
    // checked for the typed word.
    for (const QString &shown : {value, whole, node->text(QAccessible::Name)})
        QVERIFY2(!shown.contains(QStringLiteral("password")), qPrintable(shown));
    int start = 0;
    int end = 0;
    // Offset 3 is the last letter of "demo" in the typed text, so an unmasked field would return
    // that word here. The start and end are only there because the call needs somewhere to write
    // them.
    QVERIFY(!text->textAtOffset(3, QAccessible::WordBoundary, &start, &end).contains(QStringLiteral("demo")));
    // The value must be just what the field shows: mask characters for a password, and an empty
    // text for TextInput.NoEcho.
    QCOMPARE(value, view.target()->property("displayText").toString());
}

QTEST_MAIN(TestAccessibleControl)
#include "tst_accessible_control.moc"
