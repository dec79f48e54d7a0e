// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Notifications through the desktop's org.freedesktop.Notifications
// service. Each one replaces the last, so a flapping connection leaves one
// bubble rather than a pile. Without the service nothing is shown.
class FreedesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    void show(const QString &title, const QString &body);

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
};
