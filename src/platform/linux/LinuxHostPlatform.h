// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <QDBusConnection>

#include <optional>

class DesktopColorScheme;
class FreedesktopNotifications;
class PolkitAuthenticator;
class StatusNotifierHostWatch;

// Linux: XDG folders, /etc/machine-id, logind, the desktop portal, and
// polkit for verifying the user.
class LinuxHostPlatform : public HostPlatform {
    Q_OBJECT
public:
    // The product's polkit action (installed by the package).
    static QString polkitActionId();

    // Verification goes to the polkit authority on the system bus.
    explicit LinuxHostPlatform(QObject *parent = nullptr);
    // ... or to the one on `authorityBus`.
    explicit LinuxHostPlatform(QDBusConnection authorityBus, QObject *parent = nullptr);

    QString tag() const override { return QStringLiteral("linux"); }
    QString deviceLabel() const override { return QStringLiteral("Linux"); }

    QString coreLogPath() const override;
    QString appSupportDir() const override;
    QString downloadsDir() const override;
    QString documentsDir() const override;

    std::optional<QString> machineId() const override;
    void watchPowerEvents() override;

    // The desktop portal's colour scheme, else the GNOME setting.
    Brightness systemBrightness() const override;
    void prepareSystemBrightness() const override;
    bool hasGraphicsHardware() const override;

    bool showNotification(const QString &title, const QString &body) override;
    // A StatusNotifierItem host on the session bus.
    bool trayHostPresent() const override;

    // polkit with the product's own action (auth_self): the desktop's
    // authentication agent asks for the user's password or fingerprint.
    // Available once a probe has found the authority answering and the
    // action installed; refreshLocalAuth() probes again.
    bool localAuthAvailable() const override;
    QStringList enrolledLocalAuthKinds() const override;
    void refreshLocalAuth() override;
    QCoro::Task<bool> authenticateLocally(QString reason) override;

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    PolkitAuthenticator &polkit();
    // Created on first use: hosts that never ask for the colour scheme never
    // touch the session bus for it.
    DesktopColorScheme *colorScheme() const;

    bool m_watchingPower = false;
    mutable DesktopColorScheme *m_colorScheme = nullptr;
    mutable StatusNotifierHostWatch *m_trayHost = nullptr;
    FreedesktopNotifications *m_notifications = nullptr;
    // Empty: the system bus, connected on first need.
    std::optional<QDBusConnection> m_authorityBus;
    PolkitAuthenticator *m_polkit = nullptr;
};
