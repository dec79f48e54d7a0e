// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PreferencesStore;

// How the client behaves on the desktop around its window: staying in the
// tray when the window closes, and which notifications it shows.
class DesktopPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application root")
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY changed)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY changed)
    Q_PROPERTY(bool notifyOnUserDisconnect READ notifyOnUserDisconnect WRITE setNotifyOnUserDisconnect NOTIFY changed)
    Q_PROPERTY(bool trayNoteShown READ trayNoteShown WRITE setTrayNoteShown NOTIFY changed)

public:
    explicit DesktopPreferences(PreferencesStore &prefs, QObject *parent = nullptr);

    bool closeToTray() const;
    void setCloseToTray(bool value);
    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool value);
    bool notifyOnUserDisconnect() const;
    void setNotifyOnUserDisconnect(bool value);
    // The one-time note about closing to the tray has been shown.
    bool trayNoteShown() const;
    void setTrayNoteShown(bool value);

signals:
    void changed();

private:
    bool read(const char *key, bool fallback) const;
    void write(const char *key, bool value);

    PreferencesStore &m_prefs;
};
