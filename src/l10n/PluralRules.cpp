// SPDX-License-Identifier: MIT
#include "PluralRules.h"

namespace {

// Russian: 1, 21, 101… one; 2–4, 22–24… few; 0, 5–20, 25–30, 111… many.
PluralCategory russian(qint64 n)
{
    const qint64 lastDigit = n % 10;
    const qint64 lastTwo = n % 100;
    if (lastDigit == 1 && lastTwo != 11)
        return PluralCategory::One;
    if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14))
        return PluralCategory::Few;
    return PluralCategory::Many;
}

} // namespace

PluralCategory pluralCategory(const QString &localeName, qint64 count)
{
    // The rules speak of the absolute value; a negative count has the form
    // of its magnitude.
    const qint64 n = count < 0 ? -count : count;
    if (localeName == u"en" || localeName == u"kk")
        return n == 1 ? PluralCategory::One : PluralCategory::Other;
    if (localeName == u"fa")
        return n <= 1 ? PluralCategory::One : PluralCategory::Other;
    if (localeName == u"ru")
        return russian(n);
    return PluralCategory::Other;
}
