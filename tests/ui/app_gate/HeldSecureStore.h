// SPDX-License-Identifier: MIT
#pragma once

#include "services/storage/MemorySecureStore.h"

#include <QObject>
#include <QStringList>
#include <QCoro/QCoroSignal>

// An in-memory secure store whose reads of chosen key prefixes wait until
// the test releases them, so a test decides which holder finishes loading
// first.
class HeldSecureStore : public QObject, public SecureStore
{
    Q_OBJECT
public:
    MemorySecureStore values;

    void hold(const QString &prefix) { m_held.append(prefix); }
    void release(const QString &prefix)
    {
        m_held.removeAll(prefix);
        emit released();
    }

    QCoro::Task<SecureStoreResult> read(QString key) override
    {
        while (isHeld(key))
            co_await qCoro(this, &HeldSecureStore::released);
        co_return co_await values.read(key);
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override
    {
        co_return co_await values.write(key, value);
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override { co_return co_await values.remove(key); }

signals:
    void released();

private:
    bool isHeld(const QString &key) const
    {
        for (const QString &prefix : m_held) {
            if (key.startsWith(prefix))
                return true;
        }
        return false;
    }

    QStringList m_held;
};
