// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonValue>

// ISO-8601 texts of UTC times as every response and the state file use them.
class TimeText {
public:
    // "2024-05-01T12:00:00Z"; JSON null for an invalid time.
    static QJsonValue json(const QDateTime &time);
    static QString text(const QDateTime &time);
    // An invalid time for anything but a parsable ISO-8601 text.
    static QDateTime parse(const QJsonValue &value);
};
