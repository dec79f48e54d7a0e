// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The plural categories of the common locale data; each language uses a few.
enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The category of an integer count in the language localeName ("en", "ru",
// "zh", "fa", "kk"). Languages without rules here have the single category
// Other.
PluralCategory pluralCategory(const QString &localeName, qint64 count);
