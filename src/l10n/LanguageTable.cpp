// SPDX-License-Identifier: MIT
#include "LanguageTable.h"

#include "LanguageTag.h"

// Cuts a supported tag to its language before the lookup; any other, even an empty one, gets the
// first language listed.
std::unique_ptr<AppLocalizations> tableForLanguageTag(const QString &tag)
{
    return lookupAppLocalizations(LanguageTag::isSupported(tag) ? LanguageTag::languageOf(tag)
                                                                : AppLocalizations::supportedLanguages().constFirst());
}
