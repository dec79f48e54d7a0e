// SPDX-License-Identifier: MIT
#include "DesktopPreferences.h"

#include "services/storage/PreferencesStore.h"

namespace {
// Keeps the desktop settings as booleans in the preferences store, one fixed key each, with no
// copy held here, so a getter reads the store anew and supplies its own default. The setters share
// one write path, which skips a value that is already stored and otherwise announces the change
// through a signal common to all the properties.
constexpr const char *kCloseToTray = "desktop_close_to_tray";
constexpr const char *kNotifications = "desktop_notifications";
constexpr const char *kNotifyOnUserDisconnect = "desktop_notify_user_disconnect";
constexpr const char *kTrayNoteShown = "desktop_tray_note_shown";
} // namespace

DesktopPreferences::DesktopPreferences(PreferencesStore &prefs, QObject *parent) : QObject(parent), m_prefs(prefs) { }

bool DesktopPreferences::read(const char *key, bool fallback) const
{
    return m_prefs.boolean(QLatin1String(key)).value_or(fallback);
}

void DesktopPreferences::write(const char *key, bool value)
{
    // A key that is not stored yet is written even when value equals the getter's default: on an
    // empty store setCloseToTray(true) stores true and emits changed.
    if (read(key, !value) == value && m_prefs.contains(QLatin1String(key)))
        return;
    m_prefs.setBool(QLatin1String(key), value);
    emit changed();
}

bool DesktopPreferences::closeToTray() const
{
    return read(kCloseToTray, true);
}
void DesktopPreferences::setCloseToTray(bool value)
{
    write(kCloseToTray, value);
}
bool DesktopPreferences::notificationsEnabled() const
{
    return read(kNotifications, true);
}
void DesktopPreferences::setNotificationsEnabled(bool value)
{
    write(kNotifications, value);
}
bool DesktopPreferences::notifyOnUserDisconnect() const
{
    return read(kNotifyOnUserDisconnect, false);
}
void DesktopPreferences::setNotifyOnUserDisconnect(bool value)
{
    write(kNotifyOnUserDisconnect, value);
}
bool DesktopPreferences::trayNoteShown() const
{
    return read(kTrayNoteShown, false);
}
void DesktopPreferences::setTrayNoteShown(bool value)
{
    write(kTrayNoteShown, value);
}
