// SPDX-License-Identifier: MIT
#pragma once

#include "SecureStore.h"

#include <QString>
#include <qt6keychain/keychain.h>

// The product's secure store: the operating system's keychain through
// QtKeychain (Secret Service on Linux, Credential Manager on Windows),
// entries under the service name "halvex". Every keychain error becomes its
// own status (not found, access denied, no backend, other) with its own log
// line; there is no plain-text fallback.
class KeychainSecureStore : public SecureStore {
public:
    static inline const QString DefaultService = QStringLiteral("halvex");

    explicit KeychainSecureStore(const QString &service = DefaultService);

    QCoro::Task<SecureStoreResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

    QString service() const { return m_service; }

    // The status a keychain error stands for.
    static SecureStoreResult::Status statusOf(QKeychain::Error error);

private:
    // Runs a prepared job to its end; the outcome without any secret.
    static QCoro::Task<SecureStoreResult> finish(QKeychain::Job *job, QString operation);

    QString m_service;
};
