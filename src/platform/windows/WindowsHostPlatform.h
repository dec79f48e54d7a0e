// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <atomic>
#include <memory>

// Windows: LOCALAPPDATA, the registry's machine id and app mode, DWM title
// bars, power broadcasts, link schemes and local authentication. Everything
// that speaks Win32 lives in plain C++ under win32/ (built and tested on its
// own with MinGW under Wine); this class only turns it into Qt types and
// keeps blocking calls off the UI thread.
class WindowsHostPlatform : public HostPlatform {
    Q_OBJECT
public:
    explicit WindowsHostPlatform(QObject *parent = nullptr);

    QString tag() const override { return QStringLiteral("windows"); }
    QString deviceLabel() const override { return QStringLiteral("Windows"); }

    QString coreLogPath() const override;
    QString appSupportDir() const override;
    QString downloadsDir() const override;
    QString documentsDir() const override;
    // "MachineId" under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\SQMClient, as
    // stored; none when missing, empty or unreadable.
    std::optional<QString> machineId() const override;

    // AppsUseLightTheme read straight from the registry: no process, no wait.
    Brightness systemBrightness() const override;
    // Asks the desktop window manager for a dark or light caption.
    void setTitleBarDark(QWindow *window, bool dark) override;

    // Power broadcasts reach the window; a native event filter forwards them.
    void watchPowerEvents() override;

    // halvex:// and halvex-login:// under HKCU\Software\Classes, opening this
    // executable with the link as its argument.
    void registerUrlSchemes() override;

    // Every Windows desktop can verify its user: Windows Hello where it is set
    // up, else the credential prompt (the account password).
    bool localAuthAvailable() const override { return true; }
    // "hello" once a check off the UI thread found Windows Hello ready,
    // "password" until then and without it.
    QStringList enrolledLocalAuthKinds() const override;
    // Runs the verification on a worker thread; the UI thread only awaits.
    QCoro::Task<bool> authenticateLocally(QString reason) override;

private:
    void checkHelloInBackground() const;

    bool m_watchingPower = false;
    // Shared with the background check, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> m_helloReady = std::make_shared<std::atomic<bool>>(false);
    mutable std::atomic<bool> m_helloCheckStarted{false};
};
