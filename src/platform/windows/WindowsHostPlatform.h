// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

// Windows: LOCALAPPDATA, the registry's machine GUID, DWM title bars.
class WindowsHostPlatform : public HostPlatform
{
    Q_OBJECT
public:
    using HostPlatform::HostPlatform;

    QString tag() const override { return QStringLiteral("windows"); }
    QString deviceLabel() const override { return QStringLiteral("Windows"); }

    QString coreLogPath() const override;
    QString appSupportDir() const override;
    QString downloadsDir() const override;
    QString documentsDir() const override;
    // "MachineId" under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\SQMClient, as
    // stored; none when missing, empty or unreadable.
    std::optional<QString> machineId() const override;

    // The registry's AppsUseLightTheme, read with the "reg" tool.
    Brightness systemBrightness() const override;
    // Asks the desktop window manager for a dark or light caption.
    void setTitleBarDark(QWindow *window, bool dark) override;

    // Power broadcasts reach the window; a native event filter forwards them.
    void watchPowerEvents() override;

private:
    // A failed query keeps what the last one found.
    mutable Brightness m_lastBrightness = Brightness::Unknown;
    bool m_watchingPower = false;
};
