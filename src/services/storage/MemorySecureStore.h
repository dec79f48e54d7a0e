// SPDX-License-Identifier: MIT
#pragma once

#include "SecureStore.h"

#include <QHash>

// Secure store kept in memory; tests use it in place of the system keyring.
// A failure can be scripted to exercise callers' error paths.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<SecureStoreResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

    // Every later operation fails with this status until cleared with Ok.
    void failWith(SecureStoreResult::Status status) { m_failure = status; }
    // Reads of this one key fail with this status until cleared with Ok.
    void failReadsOf(const QString &key, SecureStoreResult::Status status) { m_readFailures.insert(key, status); }
    bool has(const QString &key) const { return m_values.contains(key); }
    QString peek(const QString &key) const { return m_values.value(key); }
    QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QString> m_values;
    SecureStoreResult::Status m_failure = SecureStoreResult::Status::Ok;
    QHash<QString, SecureStoreResult::Status> m_readFailures;
};
