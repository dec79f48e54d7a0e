// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// Every operating-system concern behind one interface. The build picks the
// host's implementation once (createHostPlatform in platform/<os>/); tests
// derive their own to stand in for another host.
class HostPlatform : public QObject
{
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
};

// Defined once per operating system under src/platform/.
HostPlatform *createHostPlatform(QObject *parent = nullptr);
