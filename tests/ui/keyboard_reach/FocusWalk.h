// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

// Walks the keyboard focus of a window with Tab or Shift+Tab and judges
// what it meets: which controls a part of the window holds, whether a stop
// can be seen and wears the focus ring.
namespace FocusWalk {

// A name for messages: the objectName, else the class.
inline QString nameOf(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<nothing>");
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

inline QStringList namesOf(const QList<QQuickItem *> &items)
{
    QStringList names;
    for (const QQuickItem *item : items)
        names << nameOf(item);
    return names;
}

inline bool within(const QQuickItem *item, const QQuickItem *root)
{
    return item && root && (item == root || root->isAncestorOf(item));
}

// Visible all the way up and not faded out entirely.
inline bool shown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

inline bool isButton(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton");
}

inline bool isEditable(const QQuickItem *item)
{
    if (!item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit"))
        return false;
    return !item->property("readOnly").toBool();
}

// What takes a click or typing: buttons of every kind (rows, switches,
// tabs), text that can be edited, pickers, and items that ask for Tab.
inline bool isControl(const QQuickItem *item)
{
    return isButton(item) || isEditable(item) || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
           || item->inherits("QQuickSpinBox") || item->activeFocusOnTab();
}

inline bool takesTab(const QQuickItem *item)
{
    const QVariant policy = item->property("focusPolicy");
    if (policy.isValid())
        return (policy.toInt() & Qt::TabFocus) == Qt::TabFocus;
    return item->activeFocusOnTab();
}

// A row whose keyboard stop is a control inside it (a settings row is
// flipped through its switch): the row itself is not one more stop.
inline bool handsOverToChild(const QQuickItem *item)
{
    if (takesTab(item))
        return false;
    std::function<bool(const QQuickItem *)> holdsStop = [&](const QQuickItem *at) {
        for (const QQuickItem *child : at->childItems()) {
            if (!shown(child) || !child->isEnabled())
                continue;
            if ((isControl(child) && takesTab(child)) || holdsStop(child))
                return true;
        }
        return false;
    };
    return holdsStop(item);
}

// Every shown, enabled control below root that `inScope` admits, in tree
// order; a disabled or hidden branch holds none.
inline void collectControls(QQuickItem *root, const std::function<bool(QQuickItem *)> &inScope,
                            QList<QQuickItem *> &found)
{
    if (!root->isVisible() || root->opacity() <= 0 || !root->isEnabled() || !inScope(root))
        return;
    if (root->width() > 0 && root->height() > 0 && isControl(root) && !handsOverToChild(root))
        found << root;
    for (QQuickItem *child : root->childItems())
        collectControls(child, inScope, found);
}

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether the item lies in the window and in the view of every clipping
// ancestor (a scrolled Flickable, the pages of a swipe view); an item larger
// than a view has to fill it.
inline bool inView(const QQuickItem *item)
{
    if (!shown(item) || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF box = sceneRect(item).adjusted(1, 1, -1, -1);
    const auto holds = [&box](const QRectF &view) {
        const QRectF part = view & box;
        return part == box
               || (part.width() >= qMin(box.width(), view.width()) - 1
                   && part.height() >= qMin(box.height(), view.height()) - 1);
    };
    if (!holds(QRectF(QPointF(0, 0), item->window()->size())))
        return false;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at->clip() && !holds(sceneRect(at)))
            return false;
    }
    return true;
}

// The ring stands around a control that shows its focus; text fields draw
// their own.
inline bool ringAround(QQuickItem *item, QQuickItem *ring)
{
    if (isEditable(item))
        return true;
    if (!QQmlProperty::read(item, QStringLiteral("visualFocus")).toBool())
        return false;
    if (!ring || !ring->isVisible())
        return false;
    return sceneRect(ring).contains(sceneRect(item).adjusted(1, 1, -1, -1));
}

// The nearest Flickable holding the item.
inline QQuickItem *scroller(const QQuickItem *item)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickFlickable"))
            return at;
    }
    return nullptr;
}

// What a screen reader takes for a control it can press, tick or type in.
inline bool isAccessibleControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
        return true;
    default:
        return false;
    }
}

// The items of the accessibility tree below node that a screen reader
// reports as showing and takes for controls.
inline void collectAccessibleControls(QAccessibleInterface *node, QList<QQuickItem *> &found, int depth = 0)
{
    if (!node || !node->isValid() || depth > 200 || node->state().invisible)
        return;
    // Qt gives a Page (a screen or section, which a screen reader reads by
    // its name) the role of a tab; it is no control.
    if (auto *item = qobject_cast<QQuickItem *>(node->object());
        item && isAccessibleControl(node->role()) && !item->inherits("QQuickPage"))
        found << item;
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessibleControls(node->child(i), found, depth + 1);
}

// The stops the focus makes from where it is, until it comes round to a
// stop it made before: the lead-in (stops before the cycle) and the cycle.
struct Walk {
    QList<QQuickItem *> leadIn;
    QList<QQuickItem *> cycle;
    QString failure;
};

// Each stop is handed to `check` (which may wait for a view to scroll);
// what it returns, when not empty, ends the walk as its failure.
inline Walk walk(QQuickWindow *window, bool forward, const std::function<QString(QQuickItem *)> &check, int limit = 160)
{
    Walk result;
    QList<QQuickItem *> stops;
    for (int press = 0; press < limit; ++press) {
        if (forward)
            QTest::keyClick(window, Qt::Key_Tab);
        else
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QQuickItem *now = window->activeFocusItem();
        if (!now || now == window->contentItem()) {
            result.failure = QStringLiteral("nothing focused after %1").arg(namesOf(stops).join(QStringLiteral(", ")));
            return result;
        }
        const qsizetype seen = stops.indexOf(now);
        if (seen >= 0) {
            result.leadIn = stops.mid(0, seen);
            result.cycle = stops.mid(seen);
            return result;
        }
        stops << now;
        result.failure = check(now);
        if (!result.failure.isEmpty()) {
            result.failure += QStringLiteral(" (after %1)").arg(namesOf(stops).join(QStringLiteral(", ")));
            return result;
        }
    }
    result.failure =
        QStringLiteral("no cycle in %1 presses: %2").arg(limit).arg(namesOf(stops).join(QStringLiteral(", ")));
    return result;
}

} // namespace FocusWalk
