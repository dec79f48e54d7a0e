// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

// "2026-03-05 09:07": the local date and time of a result as the history
// lists it (month, day, hour and minute two digits, the year as it is).
QString speedTestTimestampText(const QDateTime &time);
