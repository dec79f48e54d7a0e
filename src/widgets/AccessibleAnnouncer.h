// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Says a sentence to a screen reader once. Qt 6.4 has no announcement
// event (QAccessibleAnnouncementEvent came with 6.8), and its Linux bridge
// drops QAccessible::Alert; what it passes on, and what screen readers speak
// without the item having the focus, is a notification that shows itself.
// So the item carries the sentence as its accessible name (the QML side
// binds `Accessible.name: message` and gives it the Notification role) and
// reports itself shown once per sentence: one event a reader presents.
//   AccessibleAnnouncer { Accessible.role: Accessible.Notification; Accessible.name: message }
class AccessibleAnnouncer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    explicit AccessibleAnnouncer(QQuickItem *parent = nullptr);

    QString message() const { return m_message; }
    // Makes `message` the sentence and tells the accessibility bridge the
    // item has just been shown. An empty sentence is not told.
    Q_INVOKABLE void announce(const QString &message);

signals:
    void messageChanged();

private:
    QString m_message;
};
