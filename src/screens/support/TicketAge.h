// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

class AppLocalizations;

// The short age of a time in the ticket lists: "just now" under a minute
// (a time in the future included), then whole minutes, hours and days, and
// from 30 days on the local date as yyyy-MM-dd.
QString humanDelta(const AppLocalizations &l10n, const QDateTime &time, const QDateTime &now);
