// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QUrl;
class QWindow;

// Every operating-system concern behind one interface. The build picks the
// host's implementation once (createHostPlatform in platform/<os>/); tests
// derive their own to stand in for another host.
class HostPlatform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HostPlatform() override = default;

    // The real host's implementation, created on first use.
    static HostPlatform &instance();

    // "windows" or "linux": used in the user agent and the update check.
    virtual QString tag() const = 0;
    // "Windows" or "Linux": the device label sent with sign-in requests.
    virtual QString deviceLabel() const = 0;

    // Which VPN modes the platform offers.
    virtual bool desktopVpnAvailable() const { return true; }
    virtual bool mobileVpnAvailable() const { return false; }

    // Where the core writes its diagnostic log.
    virtual QString coreLogPath() const = 0;
    virtual QString appSupportDir() const = 0;
    virtual QString downloadsDir() const = 0;
    virtual QString documentsDir() const = 0;

    // The machine's stable identifier (Windows: the registry's SQMClient
    // MachineId; Linux: an id derived from /etc/machine-id for this
    // application, see DerivedMachineId), none when it cannot be read.
    virtual std::optional<QString> machineId() const { return std::nullopt; }

    // The operating system's light/dark setting; Unknown when it cannot tell.
    enum class Brightness { Unknown, Light, Dark };
    virtual Brightness systemBrightness() const { return Brightness::Unknown; }
    // Starts finding out the light/dark setting without waiting, so that
    // the first systemBrightness() finds the answer on its way (a no-op
    // where the read is quick).
    virtual void prepareSystemBrightness() const { }
    // Colours the native title bar (a no-op where the system draws it itself).
    virtual void setTitleBarDark(QWindow *window, bool dark) { }

    // Whether OpenGL here is drawn by a graphics processor, not by a CPU
    // rasteriser.
    virtual bool hasGraphicsHardware() const { return true; }

    // Starts delivering willSleep()/wokeUp() from the operating system.
    virtual void watchPowerEvents() { }

    // Operating-system verification of the user (PIN, fingerprint, face,
    // the user's password). Availability answers at once from what the host
    // knows; where finding out takes a round trip, refreshLocalAuth() asks
    // again in the background and localAuthChanged() follows a change.
    virtual bool localAuthAvailable() const { return false; }
    virtual QStringList enrolledLocalAuthKinds() const { return {}; }
    virtual void refreshLocalAuth() { }
    virtual QCoro::Task<bool> authenticateLocally(QString reason);

    // Opens the URL in the system browser; false when it could not.
    virtual bool openUrl(const QUrl &url);

    // A desktop notification through the host's own notification service;
    // false where it has none (Windows), and the tray icon's message is
    // used instead.
    virtual bool showNotification(const QString &title, const QString &body) { return false; }

    // Whether the desktop has a tray to show the client's icon in now;
    // trayHostChanged() follows a tray that comes or goes. Asking may start
    // the watch, so the first answer can be false and turn true soon after.
    virtual bool trayHostPresent() const { return true; }

    // Registers both link schemes for the current user where the operating
    // system keeps them per user; elsewhere the desktop entry does it.
    virtual void registerUrlSchemes() { }

signals:
    // The machine is about to sleep / has resumed from sleep.
    void willSleep();
    void wokeUp();
    // Whether local authentication can be offered may have changed.
    void localAuthChanged();
    void trayHostChanged();
};

// Defined once per operating system under src/platform/.
HostPlatform *createHostPlatform(QObject *parent = nullptr);
