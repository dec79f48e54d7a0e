// SPDX-License-Identifier: MIT
#include "ConsoleLog.h"

#include <QDebug>
#include <QLoggingCategory>

namespace {
// The threshold is warning, so info messages in this category are off until a logging rule such as
// "halvex.routine.info=true" enables them.
Q_LOGGING_CATEGORY(routine, "halvex.routine", QtWarningMsg)
} // namespace

void consoleLog(const QString &line)
{
    // noquote() prints the line as it is, without the quotes and escapes QDebug puts around a
    // QString.
    qInfo().noquote() << line;
}

void routineLog(const QString &line)
{
    // When the category's info level is off, the macro skips the whole statement, so the line is
    // not even formatted.
    qCInfo(routine).noquote() << line;
}
