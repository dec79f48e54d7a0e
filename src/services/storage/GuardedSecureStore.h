// SPDX-License-Identifier: MIT
#pragma once

#include "SecureStore.h"

#include <QObject>

#include <chrono>

class KeyringStatus;

// The secure store the holders use: the system's store with a bounded wait
// on each operation (a keyring waiting behind an unlock prompt must not hold
// the start for minutes) and the keyring's state kept in KeyringStatus.
// While the keyring is locked, operations are refused at once with
// AccessDenied instead of prompting again, until KeyringStatus::retry().
class GuardedSecureStore : public SecureStore {
public:
    GuardedSecureStore(SecureStore &inner, KeyringStatus &status, std::chrono::milliseconds wait);

    QCoro::Task<SecureStoreResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

private:
    QCoro::Task<SecureStoreResult> guarded(QCoro::Task<SecureStoreResult> operation, QString name, QString key);
    void follow(const SecureStoreResult &result);

    SecureStore &m_inner;
    KeyringStatus &m_status;
    std::chrono::milliseconds m_wait;
    // Context of the waits and of the answers that come after them.
    QObject m_context;
};
