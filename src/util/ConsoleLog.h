// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Diagnostic lines go to the console as they are: each already begins with
// its bracketed tag, and there are no levels. Never pass a secret here.
void consoleLog(const QString &line);

// Lines that come again and again while nothing is wrong (a statistics
// sample every second). They go to the logging category "halvex.routine",
// which is off by default: QT_LOGGING_RULES="halvex.routine.info=true"
// shows them.
void routineLog(const QString &line);
