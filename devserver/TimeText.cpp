// SPDX-License-Identifier: MIT
#include "TimeText.h"

// Converts between times and UTC ISO-8601 texts, with an invalid QDateTime standing for a missing
// value in both directions.
QJsonValue TimeText::json(const QDateTime &time)
{
    if (!time.isValid())
        return QJsonValue(QJsonValue::Null);
    return text(time);
}

QString TimeText::text(const QDateTime &time)
{
    // Qt::ISODate leaves out milliseconds, so 12:00:00.750 is written as 12:00:00Z.
    return time.toUTC().toString(Qt::ISODate);
}

QDateTime TimeText::parse(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
    return parsed.isValid() ? parsed.toUTC() : QDateTime();
}
