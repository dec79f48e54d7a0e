// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Third-party code the client is built from, as the licences page lists it.
struct ThirdPartyLibrary {
    QString name;
    // "" when the build does not know it.
    QString version;
    QString licence;
    // What the client uses it for.
    QString use;

    bool operator==(const ThirdPartyLibrary &) const = default;
};
