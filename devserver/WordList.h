// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The built-in words of generated passphrases: short, distinct, lower-case
// English words that are easy to write down and read back.
class WordList {
public:
    static const QStringList &words();
};
