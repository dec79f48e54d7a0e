// SPDX-License-Identifier: MIT
#include "Passphrase.h"

#include "WordList.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// Draws each word independently from the system generator, so words may repeat, and reduces typed
// text to the same blank-separated form.
QString Passphrase::generate()
{
    const QStringList &words = WordList::words();
    QStringList picked;
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < WordCount; ++i)
        picked << words.at(static_cast<int>(generator->bounded(words.size())));
    return picked.join(QLatin1Char(' '));
}

QString Passphrase::normalize(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s\\-_]+"));
    // Trimming comes last because folding can leave blanks at the ends: "-Red__Fox" becomes " red
    // fox", then "red fox".
    return text.toLower().replace(separators, QStringLiteral(" ")).trimmed();
}
