// SPDX-License-Identifier: MIT
#include "UserAgent.h"

#include "BuildConfig.h"
#include "services/host/HostPlatform.h"

// Builds the client's identity strings from the build version and the host tag and keeps them in
// static members that the getters return unchanged.
QString UserAgent::appVersionFrom(const QString &buildVersion)
{
    const QString head = buildVersion.section(QLatin1Char('+'), 0, 0);
    return head.isEmpty() ? QStringLiteral("0.0.0") : head;
}

void UserAgent::init(const QString &buildVersion, const QString &platform)
{
    s_platform = platform;
    s_appVersion = appVersionFrom(buildVersion);
    // Version "0.1.14+67f36e6" with tag "linux" gives "halvex-linux/0.1.14".
    s_value = QStringLiteral("halvex-") + s_platform + QLatin1Char('/') + s_appVersion;
}

void UserAgent::init()
{
    init(QString::fromUtf8(BuildConfig::buildVersion), HostPlatform::instance().tag());
}
