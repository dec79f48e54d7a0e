// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

class DesktopColorScheme;
class FreedesktopNotifications;

// Linux: XDG folders, /etc/machine-id, logind and the desktop portal.
class LinuxHostPlatform : public HostPlatform
{
    Q_OBJECT
public:
    using HostPlatform::HostPlatform;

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

    void showNotification(const QString &title, const QString &body) override;

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    bool m_watchingPower = false;
    mutable DesktopColorScheme *m_colorScheme = nullptr;
    FreedesktopNotifications *m_notifications = nullptr;
};
