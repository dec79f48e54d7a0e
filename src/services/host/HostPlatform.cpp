// SPDX-License-Identifier: MIT
#include "HostPlatform.h"

HostPlatform &HostPlatform::instance()
{
    static HostPlatform *host = createHostPlatform();
    return *host;
}
