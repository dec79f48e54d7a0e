// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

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
};
