// SPDX-License-Identifier: MIT
#include "services/tunnel/TunnelConfig.h"

#include "support/UiAppRig.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QtTest>

#include <memory>

namespace {

bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// A button's text names it: Qt hands the text to a screen reader that is
// active when the button is made (here accessibility is switched on after
// the screens exist, so only explicit names are set).
bool hasName(QAccessibleInterface *node)
{
    if (!node->text(QAccessible::Name).trimmed().isEmpty())
        return true;
    const QObject *object = node->object();
    if (!object)
        return false;
    if (object->inherits("QQuickAbstractButton"))
        return !object->property("text").toString().trimmed().isEmpty();
    // Qt keeps a password field's name out of the tree; its label is what
    // the field sets as that name.
    if (node->state().passwordEdit)
        return !object->property("label").toString().trimmed().isEmpty();
    return false;
}

// "objectName (role)" of every visible interactive node without a name;
// reached counts the interactive nodes seen, named or not.
void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed, int &reached, int depth = 0)
{
    if (!node || !node->isValid() || depth > 200)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (isInteractive(node->role()))
        ++reached;
    if (isInteractive(node->role()) && !hasName(node)) {
        const QObject *object = node->object();
        unnamed << QStringLiteral("%1 (role %2)")
                       .arg(object && !object->objectName().isEmpty()
                                ? object->objectName()
                                : QString::fromLatin1(object ? object->metaObject()->className() : "?"))
                       .arg(int(node->role()));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed, reached, depth + 1);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { m_rig.reset(); }

    void signInScreenControlsHaveNames();
    void mainSectionsControlsHaveNames_data();
    void mainSectionsControlsHaveNames();

private:
    // The unnamed controls; fails when the walk reaches fewer controls than
    // the screen surely has (a walk that sees nothing proves nothing).
    QStringList unnamedControls(int atLeast) const
    {
        // Tells every control that exists now that a screen reader listens
        // (without an accessibility bus the platform never does), so each
        // sets up its role and name.
        QAccessible::setActive(true);
        QStringList unnamed;
        int reached = 0;
        collectUnnamed(QAccessible::queryAccessibleInterface(m_rig->window()), unnamed, reached);
        if (reached < atLeast)
            unnamed << QStringLiteral("only %1 controls reached").arg(reached);
        return unnamed;
    }

    std::unique_ptr<UiAppRig> m_rig;
};

void TestAccessibility::signInScreenControlsHaveNames()
{
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    QVERIFY(m_rig->start());
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QTest::qWait(50);
    // Sign in, the e-mail and password fields, and more.
    const QStringList unnamed = unnamedControls(4);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestAccessibility::mainSectionsControlsHaveNames_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QSize>("size");
    const QList<std::pair<const char *, QSize>> layouts{{"wide", QSize(1000, 700)}, {"narrow", QSize(400, 760)}};
    const char *sections[] = {"connect", "routes", "account", "settings"};
    for (const auto &[layout, size] : layouts) {
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(sections[i]), QLatin1String(layout))))
                << i << size;
    }
}

void TestAccessibility::mainSectionsControlsHaveNames()
{
    QFETCH(int, section);
    QFETCH(QSize, size);
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    TunnelConfig config;
    config.server = QStringLiteral("node.example:443");
    m_rig->prefs.setString(QStringLiteral("saved_configs"),
                           QStringLiteral("[") + config.toJson() + QStringLiteral("]"));
    m_rig->seedSession();
    QVERIFY(m_rig->start());
    m_rig->window()->resize(size);
    QTRY_VERIFY(m_rig->item(QStringLiteral("mainScreen")));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QMetaObject::invokeMethod(m_rig->item(QStringLiteral("mainScreen")), "select", Q_ARG(QVariant, section));
    QTest::qWait(300);
    // At least the navigation's four destinations.
    const QStringList unnamed = unnamedControls(4);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
