// SPDX-License-Identifier: MIT
#include "LocationPresentation.h"

// Turns raw ping, score and server fields into the grades and texts that a row of the locations
// view shows. The methods work from their arguments alone and keep nothing between calls, so they
// can be called in any order. A negative ping is the marker for failure that the ping grade and
// the ping text share.
LocationPresentation::Grade LocationPresentation::pingGrade(int milliseconds)
{
    if (milliseconds < 0)
        return None;
    if (milliseconds < 80)
        return Good;
    if (milliseconds < 160)
        return Fair;
    return Poor;
}

LocationPresentation::Grade LocationPresentation::scoreGrade(int score)
{
    if (score >= 70)
        return Good;
    if (score >= 50)
        return Fair;
    return Poor;
}

QString LocationPresentation::pingText(int milliseconds, bool russian)
{
    if (milliseconds < 0)
        return russian ? QStringLiteral("нет") : QStringLiteral("n/a");
    return QString::number(milliseconds) + QStringLiteral(" ms");
}

QString LocationPresentation::serverTitle(const QString &hostname, const QString &host)
{
    if (!hostname.isEmpty())
        return hostname;
    return host.section(QLatin1Char(':'), 0, 0);
}

QString LocationPresentation::serverSubtitle(const QString &city, const QString &jurisdiction,
                                             const QString &countryCode, bool russian)
{
    const QString law = jurisdiction.toUpper();
    // Both sides are upper-cased, so "ch" against "CH" adds nothing, while "us" against "CH" gives
    // "Zurich · law US".
    if (law.isEmpty() || law == countryCode.toUpper())
        return city;
    return city + QStringLiteral(" · ") + (russian ? QStringLiteral("юрисдикция") : QStringLiteral("law"))
           + QLatin1Char(' ') + law;
}
