// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Salted slow hashes for passwords and passphrases: PBKDF2-HMAC-SHA256 with a
// per-secret random salt, encoded as "pbkdf2-sha256$<iterations>$<salt>$<key>"
// (salt and key in base64). The iteration count travels with each hash, so a
// lowered count for fast test runs never weakens hashes made earlier.
class PasswordHasher {
public:
    static constexpr int DefaultIterations = 600000;
    static constexpr int MinimumIterations = 1000;

    explicit PasswordHasher(int iterations = DefaultIterations);

    int iterations() const { return m_iterations; }
    QString hash(const QString &secret) const;
    bool verify(const QString &secret, const QString &encoded) const;
    // Spends the time of one verification, so an unknown account answers as
    // slowly as a wrong password.
    void spendVerificationTime(const QString &secret) const;

private:
    int m_iterations;
};
