// SPDX-License-Identifier: MIT
#include "LanguageTag.h"

#include "AppLocalizations.h"

namespace LanguageTag {

QString languageOf(const QString &tag)
{
    const QString trimmed = tag.trimmed();
    qsizetype end = 0;
    // Stops at the first hyphen or underscore; a tag that begins with one yields an empty
    // language, which isSupported rejects.
    while (end < trimmed.size() && trimmed.at(end) != u'-' && trimmed.at(end) != u'_')
        ++end;
    return trimmed.left(end).toLower();
}

bool isSupported(const QString &tag)
{
    const QString language = languageOf(tag);
    return !language.isEmpty() && AppLocalizations::supportedLanguages().contains(language);
}

bool isRightToLeft(const QString &tag)
{
    // The support test comes first, so an unsupported tag gives false without a lookup.
    return isSupported(tag) && lookupAppLocalizations(tag)->textDirection() == Qt::RightToLeft;
}

} // namespace LanguageTag
