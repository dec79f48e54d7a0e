// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Numbers of anonymous accounts: eight base-32 characters (A-Z, 2-7), shown
// in two groups of four ("K7M3-X4YA") and stored without the hyphen.
class AccountNumber {
public:
    static QString generate();
    // Upper-cases and drops hyphens and blanks; empty when the rest is not
    // eight base-32 characters.
    static QString normalize(const QString &text);
    static QString display(const QString &stored);
};
