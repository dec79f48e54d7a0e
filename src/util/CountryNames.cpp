// SPDX-License-Identifier: MIT
#include "CountryNames.h"

#include "CountryDisplayName.h"

QString CountryNames::displayName(const QString &code) const
{
    // Holds no table of its own, so QML and C++ agree.
    return countryDisplayName(code);
}
