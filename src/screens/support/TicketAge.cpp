// SPDX-License-Identifier: MIT
#include "TicketAge.h"

#include "AppLocalizations.h"

// Finds the largest unit that fits by dividing the elapsed seconds step by step, each division
// dropping the remainder.
QString humanDelta(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toLocalTime();
    const qint64 seconds = local.secsTo(now);
    if (seconds < 60)
        return l10n.justNow();
    // Nothing is rounded up: 7199 seconds make 119 minutes, which then make 1 hour.
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return l10n.minutesAgo(int(minutes));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return l10n.hoursAgo(int(hours));
    const qint64 days = hours / 24;
    if (days < 30)
        return l10n.daysAgo(int(days));
    return local.date().toString(QStringLiteral("yyyy-MM-dd"));
}
