// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <QDBusVariant>
#include <QObject>

class QDBusPendingCallWatcher;
class QProcess;

// The desktop's light/dark preference: the desktop portal's
// "org.freedesktop.appearance" "color-scheme" on the session bus, else the
// GNOME setting (gsettings), else Unknown.
//
// Read on the UI thread every few seconds, so nothing here waits long: the
// first read asks with short time-outs and waits for the answer; every later
// read returns the last answer at once and refreshes it in the background.
// A change the portal announces is taken as it arrives.
class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    using Brightness = HostPlatform::Brightness;

    explicit DesktopColorScheme(QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    Brightness brightness();
    // The last answer, without asking again.
    Brightness lastKnown() const { return m_brightness; }

    // Portal values: 1 prefer dark, 2 prefer light, 0 no preference.
    static Brightness fromPortalValue(const QVariant &value);
    // gsettings output: 'prefer-dark', 'prefer-light' or 'default'.
    static Brightness fromGnomeValue(const QString &output);

    static constexpr int kPortalTimeoutMs = 300;
    static constexpr int kGnomeTimeoutMs = 500;

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void readNow();
    void refreshInBackground();
    void onPortalReply(QDBusPendingCallWatcher *watcher);
    void askGnomeInBackground();
    void finishRefresh(Brightness brightness);

    Brightness m_brightness = Brightness::Unknown;
    bool m_primed = false;
    bool m_refreshing = false;
};
