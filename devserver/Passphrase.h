// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Generated passphrases: five words of the built-in list joined by blanks.
class Passphrase {
public:
    static constexpr int WordCount = 5;

    static QString generate();
    // Lower-cases, trims and folds runs of white space, hyphens included, into
    // one blank, so a passphrase typed with other separators still matches.
    static QString normalize(const QString &text);
};
