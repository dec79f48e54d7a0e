// SPDX-License-Identifier: MIT
#include "Secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

// Draws bytes from the system generator for tokens and record ids, and gives SHA-256 digests as
// lower-case hexadecimal, with text hashed as its UTF-8 bytes.
QByteArray Secrets::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<char>(generator->bounded(256));
    return out;
}

QString Secrets::randomToken(int bytes)
{
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Secrets::randomId(const QString &prefix)
{
    return prefix + QString::fromLatin1(randomBytes(8).toHex());
}

QString Secrets::sha256Hex(const QString &text)
{
    return sha256Hex(text.toUtf8());
}

QString Secrets::sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

bool Secrets::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR instead of returning at the first one, so the time taken
    // depends on the length and not on where the arrays differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
