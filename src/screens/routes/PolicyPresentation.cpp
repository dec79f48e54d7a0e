// SPDX-License-Identifier: MIT
#include "PolicyPresentation.h"

#include <initializer_list>
#include <utility>

// Maps category codes to icon names and rule counts to English or Russian phrases, keeping no
// state between calls.
QString PolicyPresentation::categoryIcon(const QString &code)
{
    const QString lower = code.toLower();
    struct Match {
        std::initializer_list<const char *> words;
        const char *icon;
    };
    static const Match matches[] = {
        {{"ai", "agent"}, "chip"}, {{"stream", "media"}, "play"}, {{"ad", "track"}, "block"},
        {{"bank"}, "shield"},      {{"gov", "sens"}, "shield"},
    };
    // Row order settles codes that hold several words: "media-agent" gets "chip", because the
    // "agent" row is tried before the "media" row.
    for (const Match &match : matches) {
        for (const char *word : match.words) {
            if (lower.contains(QLatin1String(word)))
                return QLatin1String(match.icon);
        }
    }
    return QStringLiteral("tune");
}

QString PolicyPresentation::rulesText(int count, bool russian)
{
    if (!russian)
        return QString::number(count) + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
    // The last two digits override the last one for the teens: 21 takes "правило" and 22 takes
    // "правила", but 11 to 14 take "правил", as do 0 and 5.
    const int lastDigit = count % 10;
    const int lastTwo = count % 100;
    QString word;
    if (lastDigit == 1 && lastTwo != 11)
        word = QStringLiteral(" правило");
    else if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = QStringLiteral(" правила");
    else
        word = QStringLiteral(" правил");
    return QString::number(count) + word;
}
