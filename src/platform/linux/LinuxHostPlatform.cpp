// SPDX-License-Identifier: MIT
#include "LinuxHostPlatform.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString xdgDataHome()
{
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.local/share");
}
} // namespace

HostPlatform *createHostPlatform(QObject *parent)
{
    return new LinuxHostPlatform(parent);
}

// The core keeps its log under LOCALAPPDATA when that is set (as on Windows),
// otherwise under the XDG data folder; both sides use this same rule.
QString LinuxHostPlatform::coreLogPath() const
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString base = local.isEmpty() ? xdgDataHome() : local;
    return base + QStringLiteral("/halvex/halvex.log");
}

QString LinuxHostPlatform::appSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LinuxHostPlatform::downloadsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString LinuxHostPlatform::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
