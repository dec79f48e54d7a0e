// SPDX-License-Identifier: MIT
#include "SessionPlatform.h"

#include <array>
#include <utility>

// Looks for platform names in the lower-cased user agent by walking an ordered table.
QString sessionPlatformIcon(const QString &userAgent)
{
    // Order matters: Android agents usually also contain "Linux", and iPad agents "like Mac OS X",
    // so the narrower names must stand before "linux" and "mac".
    static const std::array<std::pair<QLatin1String, QLatin1String>, 7> Rules{{
        {QLatin1String("android"), QLatin1String("android")},
        {QLatin1String("iphone"), QLatin1String("iphone")},
        {QLatin1String("ios"), QLatin1String("iphone")},
        {QLatin1String("ipad"), QLatin1String("tablet")},
        {QLatin1String("mac"), QLatin1String("laptop-mac")},
        {QLatin1String("windows"), QLatin1String("laptop-windows")},
        {QLatin1String("linux"), QLatin1String("laptop-linux")},
    }};
    const QString lower = userAgent.toLower();
    for (const auto &[needle, icon] : Rules) {
        if (lower.contains(needle))
            return icon;
    }
    return QStringLiteral("device");
}
