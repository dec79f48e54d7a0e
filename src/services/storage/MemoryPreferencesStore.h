// SPDX-License-Identifier: MIT
#pragma once

#include "PreferencesStore.h"

#include <QHash>

// Preferences held in memory only; used by tests and by throw-away sessions.
class MemoryPreferencesStore : public PreferencesStore {
public:
    bool contains(const QString &key) const override { return m_values.contains(key); }
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
};
