// SPDX-License-Identifier: MIT
#include "PasswordHasher.h"

#include "Secrets.h"

#include <QStringList>

#include <openssl/evp.h>

#include <algorithm>

namespace {

// Turns a secret into a self-describing text of algorithm, iteration count, salt and key, and
// checks secrets against such texts. Hashing and verifying share one derivation: hashing feeds it
// a fresh salt and the object's own count, verifying feeds it the salt and count read back from
// the stored text, so hashes made under different counts stay verifiable.
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
constexpr int MaximumIterations = 10000000;

QByteArray deriveKey(const QString &secret, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = secret.toUtf8();
    QByteArray key(KeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(), KeyBytes,
                                     reinterpret_cast<unsigned char *>(key.data()));
    // An empty array marks a failed derivation; verify turns it into a mismatch.
    return ok == 1 ? key : QByteArray();
}

} // namespace

// A count out of range moves to the nearest bound: 10 becomes 1000.
PasswordHasher::PasswordHasher(int iterations)
    : m_iterations(std::clamp(iterations, MinimumIterations, MaximumIterations))
{
}

QString PasswordHasher::hash(const QString &secret) const
{
    const QByteArray salt = Secrets::randomBytes(SaltBytes);
    const QByteArray key = deriveKey(secret, salt, m_iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(m_iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PasswordHasher::verify(const QString &secret, const QString &encoded) const
{
    const QStringList parts = encoded.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    // Counts below MinimumIterations still pass here; the upper bound limits how long one stored
    // hash can keep a request busy.
    if (!numeric || iterations < 1 || iterations > MaximumIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = deriveKey(secret, salt, iterations);
    // The empty check comes first, so a failed derivation is not compared with an empty stored
    // key.
    return !actual.isEmpty() && Secrets::constantTimeEquals(actual, expected);
}

void PasswordHasher::spendVerificationTime(const QString &secret) const
{
    deriveKey(secret, QByteArray(SaltBytes, '\0'), m_iterations);
}
