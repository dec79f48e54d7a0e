// SPDX-License-Identifier: MIT
#include "ReturnKeyActivation.h"

#include <QCoreApplication>
#include <QKeyEvent>

// Filters one window's key events and turns Return or Enter into Space for controls that Space
// presses. A press notes its target in m_pressed, and a release is translated only if the focus is
// still on that target. Changing the window takes the filter off the old one and forgets the
// pressed control.
void ReturnKeyActivation::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    m_pressed = nullptr;
    emit windowChanged();
}

bool ReturnKeyActivation::pressesLikeSpace(const QQuickItem *item)
{
    if (!item || !item->isEnabled())
        return false;
    if (item->inherits("QQuickAbstractButton"))
        return true;
    if (item->inherits("QQuickComboBox") && !item->property("editable").toBool()) {
        const auto *list = item->property("popup").value<QObject *>();
        return !list || !list->property("visible").toBool();
    }
    return false;
}

bool ReturnKeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != m_window || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the number pad carries KeypadModifier; left in, it would fail the no-modifier test
    // below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
        return false;
    QQuickItem *target = m_window->activeFocusItem();
    if (type == QEvent::KeyPress) {
        if (!pressesLikeSpace(target))
            return false;
        m_pressed = target;
    } else if (!target || target != m_pressed) {
        return false;
    } else if (!key->isAutoRepeat()) {
        // Auto-repeat releases come while the key is still held, so only the real one ends the
        // press.
        m_pressed = nullptr;
    }
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(), key->count());
    // The Space passes through this same filter and is let by, being neither Return nor Enter.
    QCoreApplication::sendEvent(m_window, &space);
    return true;
}
