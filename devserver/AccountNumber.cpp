// SPDX-License-Identifier: MIT
#include "AccountNumber.h"

#include <QRandomGenerator>

namespace {

constexpr int Length = 8;
const QString &alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    return letters;
}

} // namespace

// Eight draws from 32 characters give 40 random bits. Uniqueness is not checked here:
// passphraseSignup draws again until the number is free.
QString AccountNumber::generate()
{
    QString out;
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < Length; ++i)
        out += alphabet().at(static_cast<int>(generator->bounded(alphabet().size())));
    return out;
}

QString AccountNumber::normalize(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        const QChar upper = c.toUpper();
        // One foreign character, such as 0, 1, 8 or 9, voids the whole input.
        if (!alphabet().contains(upper))
            return {};
        out += upper;
    }
    return out.size() == Length ? out : QString();
}

QString AccountNumber::display(const QString &stored)
{
    // Text of another length, an empty one included, passes through unchanged.
    if (stored.size() != Length)
        return stored;
    return stored.left(4) + QLatin1Char('-') + stored.mid(4);
}
