// SPDX-License-Identifier: MIT
#include "AccountNumberFormatter.h"

namespace {

// Reduces typed text to the allowed characters and groups them: "ab1cd-ef29xyz" becomes
// "ABCD-EF2X".
bool isBase32(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'2' && c <= u'7');
}

} // namespace

QString AccountNumberFormatter::apply(const QString &text)
{
    QString kept;
    kept.reserve(MaxCharacters + 1);
    const QString upper = text.toUpper();
    for (const QChar c : upper) {
        if (kept.size() == MaxCharacters)
            break;
        if (isBase32(c))
            kept.append(c);
    }
    // Four characters stay bare; the fifth brings the hyphen, for which the reserve left room.
    if (kept.size() > GroupLength)
        kept.insert(GroupLength, u'-');
    return kept;
}
