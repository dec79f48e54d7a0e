// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QProcess;

// The desktop's light/dark preference: the desktop portal's
// "org.freedesktop.appearance" "color-scheme" on the session bus, else the
// GNOME setting, else Unknown.
//
// Read on the UI thread every few seconds, so a read never waits and never
// asks anyone: the first read (or prepare(), earlier) asks with short
// time-outs, and the first read waits for the answer; after that the answer
// is kept current by the source itself. The portal announces its changes;
// without a portal one long-lived "gsettings monitor" prints the GNOME
// setting's changes. A connected client leaves this running all day, so
// nothing here polls or starts a process per read.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    using Brightness = HostPlatform::Brightness;

    explicit DesktopColorScheme(QObject *parent = nullptr);
    ~DesktopColorScheme() override;

    // Asks the portal (and, without one, GNOME) without waiting: started
    // early, the answer arrives while the rest of the client starts, and the
    // first brightness() waits only for what is still missing.
    void prepare();
    Brightness brightness();
    // The last answer, without asking again.
    Brightness lastKnown() const { return m_brightness; }
    // Whether the first answer is in.
    bool answered() const { return m_firstRead == FirstRead::Done; }

    // Portal values: 1 prefer dark, 2 prefer light, 0 no preference.
    static Brightness fromPortalValue(const QVariant &value);
    // gsettings output: 'prefer-dark', 'prefer-light' or 'default'.
    static Brightness fromGnomeValue(const QString &output);
    // A line of "gsettings monitor": "color-scheme: 'prefer-dark'"; nullopt
    // for a line about another key.
    static std::optional<Brightness> fromGnomeMonitorLine(const QString &line);

    static constexpr int kPortalTimeoutMs = 300;
    static constexpr int kGnomeTimeoutMs = 500;
    // A GNOME monitor that ended is started again on a later read, at most
    // this often.
    static constexpr int kGnomeRestartMs = 60'000;

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    enum class Source { None, Portal, Gnome };
    enum class FirstRead { NotAsked, AskingPortal, AskingGnome, Done };

    void completeFirstRead();
    void takeFirstPortalAnswer();
    void askGnomeFirst();
    void takeFirstGnomeAnswer(bool ran);
    void onPortalRegistered();
    void onPortalReply(QDBusPendingCallWatcher *watcher);
    void followGnome(bool readCurrent);
    void stopFollowingGnome();
    void onGnomeOutput();
    void onGnomeMonitorEnded();

    Brightness m_brightness = Brightness::Unknown;
    Source m_source = Source::None;
    FirstRead m_firstRead = FirstRead::NotAsked;
    std::optional<QDBusPendingCall> m_firstPortal;
    QProcess *m_firstGnome = nullptr;
    QDBusServiceWatcher m_portalWatcher;
    QProcess *m_gnomeMonitor = nullptr;
    QElapsedTimer m_gnomeStarted;
    bool m_gnomeReported = false;
};
