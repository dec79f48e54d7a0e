// SPDX-License-Identifier: MIT
#include "SupportServiceSource.h"

#include "app/HalvexApp.h"
#include "services/host/HostPlatform.h"
#include "services/support/SupportService.h"

#include <QQmlEngine>

// Finds the application through the object's QML engine and builds a support service from its
// account and core log path.
std::shared_ptr<SupportService> newSupportService(const QObject *qmlObject)
{
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(qmlObject));
    if (!root)
        return nullptr;
    return SupportService::create(root->account(), root->host().coreLogPath());
}
