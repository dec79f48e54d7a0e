// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The icon of a session, chosen from its user agent (lower-cased), the first
// match winning: "android" → "android", "iphone" or "ios" → "iphone",
// "ipad" → "tablet", "mac" → "laptop-mac", "windows" → "laptop-windows",
// "linux" → "laptop-linux", else "device". An iPhone user agent that also
// names Macintosh is an iPhone.
QString sessionPlatformIcon(const QString &userAgent);
