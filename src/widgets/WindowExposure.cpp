// SPDX-License-Identifier: MIT
#include "WindowExposure.h"

#include <QEvent>

// Watches one window through its visibility signal, its destruction and its expose events, and
// folds them into one flag. All these routes end in update(), which reads the window afresh and
// signals just on a change, so repeated calls are harmless.
void WindowExposure::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    // The old window loses both filter and connections, or it would go on triggering update()
    // here.
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::visibilityChanged, this, &WindowExposure::update);
        connect(m_window, &QObject::destroyed, this, &WindowExposure::update);
    }
    emit windowChanged();
    update();
}

// Expose events come before the window handles them, so isExposed() is
// read once they have been delivered.
bool WindowExposure::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &WindowExposure::update, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void WindowExposure::update()
{
    const bool exposed = m_window && m_window->isVisible() && m_window->isExposed()
                         && m_window->visibility() != QWindow::Minimized;
    if (exposed == m_exposed)
        return;
    m_exposed = exposed;
    emit exposedChanged();
}
