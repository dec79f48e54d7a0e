// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Language tags as the operating system and the preferences hand them over
// ("ru-KZ", "zh_Hant_TW", "fa"). Only the language part matters: there are no
// regional or script-specific tables.
namespace LanguageTag {

// The lower-case language part of tag: "ru-KZ" -> "ru", "zh_Hant_TW" -> "zh".
QString languageOf(const QString &tag);

// True when a string table exists for the language of tag.
bool isSupported(const QString &tag);

// True for the languages written right to left.
bool isRightToLeft(const QString &tag);

} // namespace LanguageTag
