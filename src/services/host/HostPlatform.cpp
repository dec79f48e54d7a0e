// SPDX-License-Identifier: MIT
#include "HostPlatform.h"

HostPlatform &HostPlatform::instance()
{
    static HostPlatform *host = createHostPlatform();
    return *host;
}

QCoro::Task<bool> HostPlatform::authenticateLocally(QString reason)
{
    co_return false;
}
