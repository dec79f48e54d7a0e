// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The name shown for an exit country in the location lists. The names are
// Russian whatever the UI language is. The code is matched without regard
// to case; a code outside the table is shown upper-cased, an empty code as
// an empty text.
QString countryDisplayName(const QString &code);
