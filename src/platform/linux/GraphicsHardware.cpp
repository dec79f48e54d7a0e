// SPDX-License-Identifier: MIT
#include "GraphicsHardware.h"

#include <QDir>
#include <QFileInfo>

bool GraphicsHardware::present(const QString &devDir, bool forcedSoftware)
{
    if (forcedSoftware)
        return false;
    // A DRM render node belongs to a driver that can render; a card node
    // alone may be a display-only driver (simpledrm, virtio without 3D).
    const QStringList renderNodes =
        QDir(devDir + QStringLiteral("/dri")).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files);
    if (!renderNodes.isEmpty())
        return true;
    return QFileInfo::exists(devDir + QStringLiteral("/nvidiactl"));
}
