// SPDX-License-Identifier: MIT
#include "app/AccessibleControl.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

// Qt's own interface for Qt Quick items, which this one refines. It is not
// public API: the client is built against the Qt it ships with.
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace {

bool isButton(const QObject *object)
{
    return object->inherits("QQuickAbstractButton");
}

// Whether the item shows or hides more (a country's servers): Qt 6.4's
// QML Accessible has no expandable or expanded state, so an item says it
// with a bool `expanded` property of its own.
std::optional<bool> expandedProperty(const QQuickItem *item)
{
    const QMetaObject *meta = item->metaObject();
    const int index = meta->indexOfProperty("expanded");
    if (index < 0 || meta->property(index).metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return meta->property(index).read(item).toBool();
}

bool isActivation(const QString &action)
{
    return action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::toggleAction();
}

// A control that a click focuses takes the focus first, so that what the
// press opens gives it back to this control on closing.
void takeFocusAsAClickDoes(QQuickItem *item)
{
    const QVariant policy = item->property("focusPolicy");
    if (policy.isValid() && (policy.toInt() & Qt::ClickFocus))
        item->forceActiveFocus(Qt::OtherFocusReason);
}

// A click as the keyboard gives it: the button then does exactly what a
// user's Space does (toggles when checkable, emits toggled and clicked, runs
// its action), which its QML answers to.
void clickWithSpace(QQuickItem *item)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &release);
}

// The item of the topmost open modal popup (dialog, sheet) of the window,
// or none. Popups stand in the window's overlay, which Qt keeps under this
// window property; each popup item's QObject parent is its popup.
const QQuickItem *topModalPopupItem(const QQuickWindow *window)
{
    const auto *overlay = qobject_cast<QQuickItem *>(window->property("_q_QQuickOverlay").value<QObject *>());
    if (!overlay)
        return nullptr;
    const QQuickItem *top = nullptr;
    for (QQuickItem *child : QQuickItemPrivate::get(overlay)->paintOrderChildItems()) {
        const QObject *popup = child->parent();
        if (child->isVisible() && popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool())
            top = child;
    }
    return top;
}

// Whether a modal popup stands over the item: what it covers takes no
// input, so a screen reader must not offer it either (Qt 6.4 reports it
// as showing).
bool coveredByModalPopup(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    const QQuickItem *popup = window ? topModalPopupItem(window) : nullptr;
    return popup && popup != item && !popup->isAncestorOf(item);
}

class AccessibleControl : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (!item()->isEnabled())
            state.disabled = true;
        if (coveredByModalPopup(item()))
            state.invisible = true;
        if (const std::optional<bool> expanded = expandedProperty(item())) {
            state.expandable = true;
            state.expanded = *expanded;
            state.collapsed = !*expanded;
        }
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value && isSecret())
            return secretInput()->displayText();
        QString own = QAccessibleQuickItem::text(type);
        // Qt 6.4 also empties the Accessible.name of a field that hides its
        // text; the client's text fields keep what they are for in
        // `accessibleName` (HalvexTextField).
        if (type == QAccessible::Name && own.isEmpty() && isSecret())
            return item()->property("accessibleName").toString();
        return own;
    }

    QStringList actionNames() const override
    {
        QStringList actions = QAccessibleQuickItem::actionNames();
        if (isButton(object()) && !actions.contains(QAccessibleActionInterface::pressAction()))
            actions.prepend(QAccessibleActionInterface::pressAction());
        return actions;
    }

    void doAction(const QString &action) override
    {
        if (!isButton(object()) || !isActivation(action)) {
            QAccessibleQuickItem::doAction(action);
            return;
        }
        // The QML's own answer to the action comes first.
        if (auto *attached = QQuickAccessibleAttached::attachedProperties(item());
            attached && attached->doAction(action))
            return;
        if (!item()->isEnabled())
            return;
        takeFocusAsAClickDoes(item());
        clickWithSpace(item());
    }

private:
    QQuickTextInput *secretInput() const { return qobject_cast<QQuickTextInput *>(item()); }

    bool isSecret() const
    {
        const QQuickTextInput *input = secretInput();
        return input && input->echoMode() != QQuickTextInput::Normal;
    }
};

QAccessibleInterface *accessibleControlFactory(const QString &className, QObject *object)
{
    // Qt asks for each class from the most derived up; an item is answered
    // at its QQuickItem level, as Qt's own factory does.
    if (className != QLatin1String("QQuickItem"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new AccessibleControl(item);
}

} // namespace

void installAccessibleControls()
{
    // Installed after Qt Quick's factory, so asked first.
    QAccessible::installFactory(accessibleControlFactory);
}
