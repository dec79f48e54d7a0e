// SPDX-License-Identifier: MIT
#include "MemorySecureStore.h"

// Answers secure store calls from a hash unless a scripted failure applies. A failure is returned
// before the hash is touched, so stored values survive it and can be read again once it is
// cleared. None of the operations suspends.
QCoro::Task<SecureStoreResult> MemorySecureStore::read(QString key)
{
    // A failure set for all operations wins over one set for this key; a key without its own entry
    // counts as Ok.
    const SecureStoreResult::Status failure = m_failure != SecureStoreResult::Status::Ok
                                                  ? m_failure
                                                  : m_readFailures.value(key, SecureStoreResult::Status::Ok);
    if (failure != SecureStoreResult::Status::Ok)
        co_return SecureStoreResult{failure, {}, QStringLiteral("scripted failure")};
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return SecureStoreResult{SecureStoreResult::Status::NotFound, {}, {}};
    co_return SecureStoreResult{SecureStoreResult::Status::Ok, *it, {}};
}

QCoro::Task<SecureStoreResult> MemorySecureStore::write(QString key, QString value)
{
    if (m_failure != SecureStoreResult::Status::Ok)
        co_return SecureStoreResult{m_failure, {}, QStringLiteral("scripted failure")};
    m_values.insert(key, value);
    co_return SecureStoreResult{};
}

QCoro::Task<SecureStoreResult> MemorySecureStore::remove(QString key)
{
    if (m_failure != SecureStoreResult::Status::Ok)
        co_return SecureStoreResult{m_failure, {}, QStringLiteral("scripted failure")};
    // Removing an absent key also answers Ok, not NotFound.
    m_values.remove(key);
    co_return SecureStoreResult{};
}
