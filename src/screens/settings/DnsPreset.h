// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One DNS upstream the settings offer by name.
struct DnsPreset {
    QString id;
    // "host:port", as the tunnel's DNS upstream setting holds it.
    QString address;
    QString name;

    bool operator==(const DnsPreset &) const = default;
};
