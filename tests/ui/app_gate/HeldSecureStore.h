// SPDX-License-Identifier: MIT
#pragma once

#include "services/storage/MemorySecureStore.h"

#include <QObject>
#include <QStringList>
#include <QCoro/QCoroSignal>

// An in-memory secure store whose reads of chosen key prefixes wait until
// the test releases them, so a test decides which holder finishes loading
// first. Every key read is recorded, in order.
class HeldSecureStore : public QObject, public SecureStore {
    Q_OBJECT
public:
    MemorySecureStore values;
    QStringList reads;

    void hold(const QString &prefix) { m_held.append(prefix); }
    void release(const QString &prefix)
    {
        m_held.removeAll(prefix);
        emit released();
    }

    // One signal for all: a waiting read is resumed once per signal, and
    // two in a row before it runs would resume it twice.
    void releaseAll()
    {
        m_held.clear();
        emit released();
    }

    QCoro::Task<SecureStoreResult> read(QString key) override
    {
        reads.append(key);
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
