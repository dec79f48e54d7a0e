// SPDX-License-Identifier: MIT
#include "ConsoleLog.h"

#include <QDebug>

void consoleLog(const QString &line)
{
    qInfo().noquote() << line;
}
