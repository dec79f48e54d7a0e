// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Process-wide identity strings, set once at start-up and read-only after.
class UserAgent {
public:
    // buildVersion looks like "0.1.14+67f36e6"; platform is the host tag.
    static void init(const QString &buildVersion, const QString &platform);
    // The build's own version and the real host's tag.
    static void init();

    static QString platform() { return s_platform; }
    static QString appVersion() { return s_appVersion; }
    static QString value() { return s_value; }

    // The part of a build version before the first "+", "0.0.0" when empty.
    static QString appVersionFrom(const QString &buildVersion);

private:
    static inline QString s_platform;
    static inline QString s_appVersion = QStringLiteral("0.0.0");
    static inline QString s_value;
};
