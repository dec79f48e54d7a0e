// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// Return and Enter press the focused button (a row, a switch, a tab, a
// segment) and open a focused drop-down, as Space does: Qt Quick's
// controls take Space alone, and a keyboard user expects Return too. The
// key goes to the window as Space, so the control's own handling (press,
// release, click, toggle) runs unchanged; text fields, and drop-downs whose
// list is open, keep Return for themselves.
//   ReturnKeyActivation { window: theWindow }
class ReturnKeyActivation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Whether Return on the item means what Space means.
    static bool pressesLikeSpace(const QQuickItem *item);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    // The control a translated press went to: only its release is
    // translated too, so a Return pressed elsewhere (a text field that moves
    // the focus on to a button) never lets a button go that was not pressed.
    QPointer<QQuickItem> m_pressed;
};
