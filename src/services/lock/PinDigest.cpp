// SPDX-License-Identifier: MIT
#include "PinDigest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <array>

// Turns a PIN into the text that may be stored and checks a PIN against it. A new PIN passes the
// format check, gets a new salt and is hashed with it; a later attempt is hashed with the stored
// salt and the two digests are compared.
QString PinDigest::digest(const QString &pin, const QString &salt)
{
    const QByteArray text = (salt + QLatin1Char(':') + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString PinDigest::newSalt()
{
    std::array<quint32, 4> words{};
    // fillRange counts 32-bit words, not bytes: 4 words of 4 bytes give the 16 bytes encoded
    // below.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

bool PinDigest::validFormat(const QString &pin)
{
    const QList<uint> codePoints = pin.toUcs4();
    if (codePoints.size() < 4 || codePoints.size() > 6)
        return false;
    for (const uint codePoint : codePoints) {
        if (codePoint < '0' || codePoint > '9')
            return false;
    }
    return true;
}

bool PinDigest::sameDigest(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    // Digests have a fixed length, so a length mismatch reveals nothing.
    if (left.size() != right.size())
        return false;
    // Collects the differing bits of every byte pair without leaving early; one unequal pair keeps
    // the result non-zero.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}
