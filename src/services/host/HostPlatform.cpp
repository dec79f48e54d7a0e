// SPDX-License-Identifier: MIT
#include "HostPlatform.h"

#include <QDesktopServices>
#include <QUrl>

// Shares one host object across the process and supplies defaults for hosts that do not override
// local authentication or link opening.
HostPlatform &HostPlatform::instance()
{
    static HostPlatform *host = createHostPlatform();
    return *host;
}

QCoro::Task<bool> HostPlatform::authenticateLocally(QString reason)
{
    co_return false;
}

bool HostPlatform::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
