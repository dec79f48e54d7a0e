// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Diagnostic lines go to the console as they are: each already begins with
// its bracketed tag, and there are no levels. Never pass a secret here.
void consoleLog(const QString &line);
