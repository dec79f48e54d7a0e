// SPDX-License-Identifier: MIT
#include "SpeedTestTimestampText.h"

namespace {

// Builds the text from zero-padded numbers instead of a locale format, so order and separators do
// not vary with the language.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString speedTestTimestampText(const QDateTime &time)
{
    // Converted before the date is taken, because near midnight the local day can differ.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
           + twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(clock.hour()) + QLatin1Char(':')
           + twoDigits(clock.minute());
}
