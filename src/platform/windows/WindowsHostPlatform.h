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
};
