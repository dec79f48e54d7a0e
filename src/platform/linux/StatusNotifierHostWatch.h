// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether the desktop hosts StatusNotifierItems, the only tray a Qt Quick
// client has on Linux: a "org.kde.StatusNotifierWatcher" on the session bus
// that reports a registered host. Asked without waiting, and followed as
// the watcher comes, goes or gains its host.
class StatusNotifierHostWatch : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierHostWatch(QDBusConnection bus, QObject *parent = nullptr);

    bool present() const { return m_present; }

signals:
    void presentChanged();

private slots:
    void onHostRegistered();

private:
    void ask();
    void setPresent(bool present);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_present = false;
};
