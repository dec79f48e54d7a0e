// SPDX-License-Identifier: MIT
#include "WindowsHostPlatform.h"

#include <QStandardPaths>

HostPlatform *createHostPlatform(QObject *parent)
{
    return new WindowsHostPlatform(parent);
}

QString WindowsHostPlatform::coreLogPath() const
{
    return qEnvironmentVariable("LOCALAPPDATA") + QStringLiteral("\\halvex\\halvex.log");
}

QString WindowsHostPlatform::appSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString WindowsHostPlatform::downloadsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString WindowsHostPlatform::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
