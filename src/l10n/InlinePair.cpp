// SPDX-License-Identifier: MIT
#include "InlinePair.h"

#include "LanguageTag.h"

// Only the language part counts, so "ru-KZ" picks Russian too.
QString inlinePair(const QString &languageCode, const QString &ru, const QString &en)
{
    return LanguageTag::languageOf(languageCode) == u"ru" ? ru : en;
}
