// SPDX-License-Identifier: MIT
#include "SessionFormat.h"

#include <QVariant>

namespace {

// Two is a minimum width, not a limit: 7 gives "07" and 123 gives "123".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString SessionFormat::uptime(bool connected, const QDateTime &since, const QDateTime &now)
{
    if (!connected || !since.isValid())
        return QStringLiteral("--:--:--");
    // A start time later than now, as after the clock is set back, counts as zero rather than
    // giving negative parts.
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    // For 3725 seconds: 3725 / 3600 is 1, 3725 / 60 % 60 is 62 % 60 = 2, and 3725 % 60 is 5, so
    // the text is "01:02:05".
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':')
           + twoDigits(seconds % 60);
}

QString SessionFormat::bytes(bool connected, bool hasSample, qint64 count)
{
    if (!connected || !hasSample)
        return QStringLiteral("—");
    // Units step by 1024, and the exact count picks the unit before rounding: 1023 gives "1023 B",
    // 1536 gives "1.5 KB".
    if (count < 1024)
        return QString::number(count) + QStringLiteral(" B");
    if (count < 1048576)
        return QString::number(count / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (count < 1073741824)
        return QString::number(count / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(count / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

SessionFormat::PingLevel SessionFormat::pingLevel(const QVariant &latencyMs)
{
    bool ok = false;
    const qint64 value = latencyMs.toLongLong(&ok);
    // Tested before the value, because a missing or non-numeric entry converts to 0 and would
    // otherwise count as failed.
    if (!latencyMs.isValid() || latencyMs.isNull() || !ok)
        return PingLevel::Pending;
    if (value <= 0)
        return PingLevel::Failed;
    // The limit itself is slow: 199 is Good, 200 is Slow.
    return value >= 200 ? PingLevel::Slow : PingLevel::Good;
}

QString SessionFormat::pingText(const QVariant &latencyMs, bool russian)
{
    switch (pingLevel(latencyMs)) {
    case PingLevel::Pending:
        return QStringLiteral("…");
    case PingLevel::Failed:
        return QStringLiteral("---");
    default:
        // Good and Slow both land here, so the conversion has already succeeded in pingLevel().
        return QString::number(latencyMs.toLongLong()) + (russian ? QStringLiteral(" мс") : QStringLiteral(" ms"));
    }
}

QString SessionFormat::exitText(const QString &countryCode, const QString &server)
{
    return countryCode.isEmpty() ? server : countryCode + QStringLiteral(" · ") + server;
}

QString SessionFormat::regionLabel(bool hasActive, const QString &sni, const QString &countryCode, const QString &city,
                                   bool russian)
{
    if (!hasActive)
        return russian ? QStringLiteral("Выбрать локацию") : QStringLiteral("Choose location");
    QString label = (russian ? QStringLiteral("Авто") : QStringLiteral("Auto")) + QStringLiteral(" · ");
    // Without a country the city is left out too, and the server name identifies the
    // configuration.
    if (countryCode.isEmpty())
        return label + sni;
    // With "de" and "Berlin" the English label becomes "Auto · DE · Berlin".
    label += countryCode.toUpper();
    if (!city.isEmpty())
        label += QStringLiteral(" · ") + city;
    return label;
}
