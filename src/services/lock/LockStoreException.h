// SPDX-License-Identifier: MIT
#pragma once

#include "services/storage/SecureStore.h"

#include <QString>

#include <stdexcept>

// The secure store failed (as opposed to a value being absent) while the
// lock read, wrote or removed its PIN entries. Names the key and the kind of
// failure, never a stored value.
class LockStoreException : public std::runtime_error {
public:
    LockStoreException(const QString &operation, const QString &key, const SecureStoreResult &result);

    SecureStoreResult::Status status() const { return m_status; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    SecureStoreResult::Status m_status;
};
