// SPDX-License-Identifier: MIT
#include "AccessibleTreeAudit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaProperty>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Gives the name a QML type has in its source. The engine adds a suffix with a number, so
// "HalvexIcon_QMLTYPE_12" becomes "HalvexIcon" and findings do not depend on that number.
QString typeName(const QObject *object)
{
    QString type = QString::fromLatin1(object->metaObject()->className());
    static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    type.remove(qmlSuffix);
    return type;
}

// The QML type or one of the C++ classes the object is made of, by name
// (QML types have no C++ class to ask inherits() about).
bool madeOf(const QObject *object, QLatin1String type)
{
    // Goes from the object's own type up through its base classes. The name is compared by its
    // start because of the suffix that the engine adds to QML types.
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()).startsWith(type))
            return true;
    }
    return false;
}

// A bool property the object declares, if it has one.
std::optional<bool> boolProperty(const QObject *object, const char *name)
{
    const int index = object->metaObject()->indexOfProperty(name);
    // A missing property and one of another type both give no value. Callers rely on this to tell
    // "has no such state" from "has it and it is false".
    if (index < 0 || object->metaObject()->property(index).metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return object->property(name).toBool();
}

bool hasLetterOrDigit(const QString &text)
{
    // An empty text gives false.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A read-only text is there to be read or copied, so it does not count as a field that needs a
// name.
bool editable(const QObject *object)
{
    return (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"))
           && !object->property("readOnly").toBool();
}

// One of a row of mutually exclusive choices: the segments of a segmented
// button or pill, the destinations of the navigation, a tab bar's tabs.
bool isSegment(const QObject *object)
{
    const auto *item = qobject_cast<const QQuickItem *>(object);
    if (!item || !object->inherits("QQuickAbstractButton"))
        return false;
    // A tab button is a segment wherever it stands, so its parents are not searched.
    if (object->inherits("QQuickTabButton"))
        return true;
    int levels = 0;
    // Looks at four visual parents at most, levels 0 to 3, so a group further up does not make the
    // button a segment. parentItem() is where the item is shown, which can differ from its QObject
    // parent.
    for (const QQuickItem *at = item->parentItem(); at && levels < 4; at = at->parentItem(), ++levels) {
        for (const char *group : {"HalvexSegmentedButton", "LoginSegPill", "NavigationRail", "HalvexNavigationBar"}) {
            if (madeOf(at, QLatin1String(group)))
                return true;
        }
    }
    return false;
}

// Pictures and rules that only decorate: an icon, the logo, a flag, a
// divider. A picture that carries a name of its own (a QR code to scan)
// is content.
bool isDecoration(const QObject *object)
{
    // Covers each QQuickImage, named or not; the caller, checkDecoration(), lets the named ones
    // pass.
    if (object->inherits("QQuickImage"))
        return true;
    for (const char *type : {"LogoMark", "CountryFlag", "LocaleFlag", "HalvexDivider", "HalvexIcon", "LoginIcon",
                             "SettingsIcon", "RoutesIcon"}) {
        if (madeOf(object, QLatin1String(type)))
            return true;
    }
    return false;
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
        return QStringLiteral("button");
    case QAccessible::CheckBox:
        return QStringLiteral("check box");
    case QAccessible::RadioButton:
        return QStringLiteral("radio button");
    case QAccessible::PageTab:
        return QStringLiteral("page tab");
    case QAccessible::ComboBox:
        return QStringLiteral("combo box");
    case QAccessible::EditableText:
        return QStringLiteral("text field");
    case QAccessible::ListItem:
        return QStringLiteral("list item");
    case QAccessible::StaticText:
        return QStringLiteral("text");
    case QAccessible::Graphic:
        return QStringLiteral("graphic");
    case QAccessible::Separator:
        return QStringLiteral("separator");
    case QAccessible::Link:
        return QStringLiteral("link");
    default:
        // A role without a word here keeps its number, so it can still be told from others in a
        // finding.
        return QStringLiteral("role %1").arg(int(role));
    }
}

// Lists the flags that are set, in a fixed order, for the outline. None set gives an empty text.
// Invisible is not among them, as walk() leaves such nodes before it writes a line.
QString stateText(const QAccessible::State &state)
{
    QStringList words;
    if (state.checkable)
        words << QStringLiteral("checkable");
    if (state.checked)
        words << QStringLiteral("checked");
    if (state.selectable)
        words << QStringLiteral("selectable");
    if (state.selected)
        words << QStringLiteral("selected");
    if (state.expandable)
        words << QStringLiteral("expandable");
    if (state.expanded)
        words << QStringLiteral("expanded");
    if (state.disabled)
        words << QStringLiteral("disabled");
    if (state.focusable)
        words << QStringLiteral("focusable");
    if (state.passwordEdit)
        words << QStringLiteral("password");
    return words.join(QLatin1Char(' '));
}

} // namespace

// Walks the roots one after another and compares names only at the end, so two controls of the
// same name are found even under different roots. Nothing is cleared first: a second call adds to
// the results of the first. The nodes must stay valid until the call ends, since the comparison
// asks them for their role again.
void AccessibleTreeAudit::inspect(const QList<QAccessibleInterface *> &roots)
{
    for (QAccessibleInterface *root : roots)
        walk(root, 0, nullptr);
    checkRepeatedNames();
}

AccessibleTreeAudit::Counts AccessibleTreeAudit::counts() const
{
    // The values are matched to the fields of Counts by position, so their order must follow the
    // struct. The casts are needed because braces do not allow narrowing a size to int.
    return {m_interactive, int(m_faulty[Unnamed].size()), int(m_faulty[BadlyNamed].size()),
            int(m_faulty[WrongRoleOrState].size()), int(m_faulty[Decorative].size())};
}

// Decides which checks a node gets in walk(): name and state for a control, decoration for the
// rest.
bool AccessibleTreeAudit::isInteractive(QAccessibleInterface *node)
{
    const QObject *object = node->object();
    // The object's class comes before the role, so a button with a wrong role is still checked as
    // a control. Going by the role alone, a button that is a list item without actions would count
    // as plain content, and checkState() could never report it.
    if (object && (object->inherits("QQuickAbstractButton") || editable(object)))
        return true;
    switch (node->role()) {
    case QAccessible::PageTab:
        // Qt gives a Page, a screen's container, the role of a tab.
        return !object || !object->inherits("QQuickPage");
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    case QAccessible::EditableText:
        // The role alone is not enough when there is an object: a read-only text with this role is
        // not a control. Without an object the role decides.
        return !object || editable(object);
    case QAccessible::ListItem:
        // A row counts as a control only when there is something to do with it; other rows are
        // content.
        return node->actionInterface() && !node->actionInterface()->actionNames().isEmpty();
    default:
        return false;
    }
}

// Visits the tree depth first, parents before children. The control passed along is the nearest
// interactive node above, or null outside any control.
void AccessibleTreeAudit::walk(QAccessibleInterface *node, int depth, QAccessibleInterface *control)
{
    // The depth limit ends the walk if the tree should lead back into itself.
    if (!node || !node->isValid() || depth > 200)
        return;
    const QAccessible::State state = node->state();
    // Leaves out the whole subtree, not just this node, so nothing below a hidden node is counted
    // or checked.
    if (state.invisible)
        return;
    const QObject *object = node->object();
    const QString name = node->text(QAccessible::Name);
    // Reads like signInButton "Sign in" (button); the type stands in when the object has no name.
    // The three parts go into one arg() call, so a "%1" within a name is not taken for a marker.
    const QString label = QStringLiteral("%1 \"%2\" (%3)")
                              .arg(object ? (object->objectName().isEmpty() ? typeName(object) : object->objectName())
                                          : QStringLiteral("?"),
                                   name, roleName(node->role()));
    // Written before the checks, so the outline shows the nodes without faults too. Two spaces per
    // level: a node at depth 3 is indented by six.
    m_outline << QString(depth * 2, QLatin1Char(' ')) + label + QLatin1Char(' ') + stateText(state);

    const bool interactive = isInteractive(node);
    if (interactive) {
        ++m_interactive;
        checkName(node, label);
        checkState(node, label);
    } else {
        checkDecoration(node, control, label);
    }
    // Below a control the children get that control; below anything else they get the one passed
    // in. A control inside another is checked as a control itself and is passed on to its own
    // children.
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), depth + 1, interactive ? node : control);
}

// Keeps a fault in two places: the node under its kind, for counts(), and a line of text for
// whoever reads the findings.
void AccessibleTreeAudit::add(Fault fault, QAccessibleInterface *node, const QString &label, const QString &what)
{
    m_faulty[fault].insert(node);
    m_findings << label + QStringLiteral(": ") + what;
}

void AccessibleTreeAudit::checkName(QAccessibleInterface *node, const QString &label)
{
    const QString name = node->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) {
        add(Unnamed, node, label, QStringLiteral("no name"));
        // Nodes without a name do not reach m_controls, so checkRepeatedNames() does not report
        // them as having the same name as each other.
        return;
    }
    // A name such as "+" or "..." is found here. The checks go on after it, so one name can bring
    // more than one finding.
    if (!hasLetterOrDigit(name))
        add(BadlyNamed, node, label, QStringLiteral("a name of no letter or digit"));
    const QObject *object = node->object();
    // An object without this property gives an empty text, which the next check skips.
    const QString sample = object ? object->property("placeholderText").toString().trimmed() : QString();
    if (!sample.isEmpty() && name == sample)
        add(BadlyNamed, node, label, QStringLiteral("named by its sample text"));
    // Badly named controls are added as well, so they still take part in the search for repeated
    // names. The name is kept trimmed.
    m_controls.append({node, name, label});
}

void AccessibleTreeAudit::checkState(QAccessibleInterface *node, const QString &label)
{
    const QObject *object = node->object();
    // The checks below compare the node with its control's own properties, so there is nothing to
    // compare without an object.
    if (!object)
        return;
    const QAccessible::State state = node->state();
    const QAccessible::Role role = node->role();
    const bool segment = isSegment(object);
    // Has no value when the control has no such bool property; the comparisons with it are then
    // skipped.
    const std::optional<bool> checked = boolProperty(object, "checked");
    const bool onOff = object->inherits("QQuickSwitch") || object->inherits("QQuickCheckBox")
                       || object->inherits("QQuickSwitchDelegate") || object->inherits("QQuickCheckDelegate");

    if (onOff && role != QAccessible::CheckBox)
        add(WrongRoleOrState, node, label, QStringLiteral("a switch or check box that is not a check box"));
    // Segments are left out even as radio buttons, because their choice is checked through the
    // selected state further down. The checked state is compared only if the node is checkable, so
    // one mistake does not give two findings. For example, a switch that is on, with a node that
    // is checkable but not checked, is reported as differing.
    if ((role == QAccessible::CheckBox || role == QAccessible::RadioButton || onOff) && !segment) {
        if (!state.checkable)
            add(WrongRoleOrState, node, label, QStringLiteral("not checkable"));
        else if (checked && bool(state.checked) != *checked)
            add(WrongRoleOrState, node, label, QStringLiteral("checked state differs from the control's"));
    }

    if (segment && role != QAccessible::PageTab && role != QAccessible::RadioButton)
        add(WrongRoleOrState, node, label, QStringLiteral("a segment that is neither a tab nor a radio button"));
    // The choice shown now: a segment's or row's own `selected`, else a
    // tab's `checked`.
    std::optional<bool> current = boolProperty(object, "selected");
    // A tab button without a selected property but with checked true gets true here, so its node
    // must be selected. The control's own selected property comes first where there is one.
    if (!current && (segment || role == QAccessible::PageTab))
        current = checked;
    // A row that is no segment gets here by having a selected property. A page tab with neither
    // property has no value to compare and only needs to be selectable.
    if (current || segment || role == QAccessible::PageTab) {
        if (!state.selectable)
            add(WrongRoleOrState, node, label, QStringLiteral("a choice that is not selectable"));
        else if (current && bool(state.selected) != *current)
            add(WrongRoleOrState, node, label, QStringLiteral("selected state differs from the control's"));
    }

    // An answer of a question: checked as a radio button, or selected.
    if (const std::optional<bool> chosen = boolProperty(object, "chosen")) {
        // Picks the flag that carries the answer: checked for a checkable radio button, otherwise
        // selected. With chosen true, a checkable radio button that is not checked is reported,
        // even if it is selected. A radio button that is not checkable must be selectable instead.
        const bool asRadio = role == QAccessible::RadioButton && state.checkable;
        if (!asRadio && !state.selectable)
            add(WrongRoleOrState, node, label,
                QStringLiteral("an answer that is neither a radio button nor selectable"));
        else if (bool(asRadio ? state.checked : state.selected) != *chosen)
            add(WrongRoleOrState, node, label, QStringLiteral("chosen state differs from the control's"));
    }

    // Having the property is what makes a control expandable, so a closed one, with expanded
    // false, must say that it is expandable too.
    if (const std::optional<bool> expanded = boolProperty(object, "expanded")) {
        if (!state.expandable)
            add(WrongRoleOrState, node, label, QStringLiteral("expands but is not expandable"));
        else if (bool(state.expanded) != *expanded)
            add(WrongRoleOrState, node, label, QStringLiteral("expanded state differs from the control's"));
    }

    // isInteractive() lets such a row through because of its button class, so its missing actions
    // can be reported here.
    if (role == QAccessible::ListItem && object->inherits("QQuickAbstractButton")
        && (!node->actionInterface() || node->actionInterface()->actionNames().isEmpty()))
        add(WrongRoleOrState, node, label, QStringLiteral("a row that offers no action"));
}

// Gets only nodes that are not interactive. Outside a control, plain content such as text gives no
// finding.
void AccessibleTreeAudit::checkDecoration(QAccessibleInterface *node, QAccessibleInterface *control,
                                          const QString &label)
{
    const QObject *object = node->object();
    if (!object)
        return;
    // Inside a control the kind of node and its name do not matter: even the text that labels a
    // button is reported. Returning here keeps it to one finding per node.
    if (control) {
        // A control reads as its name; what it holds is read after it again.
        add(Decorative, node, label, QStringLiteral("read out inside a control"));
        return;
    }
    // A separator is reported by its role even if it has a name; the other decorations only when
    // they have none.
    if (node->role() == QAccessible::Separator
        || (isDecoration(object) && node->text(QAccessible::Name).trimmed().isEmpty()))
        add(Decorative, node, label, QStringLiteral("a decoration in the tree"));
}

// Compares each pair once, as j starts after i. Three controls of one name make three pairs and so
// six findings, two for each control.
void AccessibleTreeAudit::checkRepeatedNames()
{
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        for (qsizetype j = i + 1; j < m_controls.size(); ++j) {
            const Control &first = m_controls.at(i);
            const Control &second = m_controls.at(j);
            // Case is ignored, as "Save" and "save" sound the same when read out.
            if (first.name.compare(second.name, Qt::CaseInsensitive) != 0)
                continue;
            // One page tab in the pair is enough to skip it, so a "Settings" tab and a "Settings"
            // button may share their name.
            if (first.node->role() == QAccessible::PageTab || second.node->role() == QAccessible::PageTab)
                continue;
            // Both controls are reported, each naming the other. add() does not touch m_controls,
            // so the two references stay valid across these calls.
            add(BadlyNamed, first.node, first.label, QStringLiteral("same name as ") + second.label);
            add(BadlyNamed, second.node, second.label, QStringLiteral("same name as ") + first.label);
        }
    }
}
