// SPDX-License-Identifier: MIT
#pragma once

#include "PreferencesWriteStatus.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Key-value store for the user's settings. Reads are forgiving: a value of
// the wrong kind reads as "absent" so a damaged file never blocks start-up.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual bool contains(const QString &key) const = 0;
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;

    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;

    void setString(const QString &key, const QString &v) { setValue(key, v); }
    void setBool(const QString &key, bool v) { setValue(key, v); }
    void setInt(const QString &key, qint64 v) { setValue(key, v); }
    void setDouble(const QString &key, double v) { setValue(key, v); }
    void setStringList(const QString &key, const QStringList &v) { setValue(key, v); }

    // Whether the writes reach their storage; a store held in memory only
    // never fails.
    PreferencesWriteStatus &writeStatus() { return m_writeStatus; }
    const PreferencesWriteStatus &writeStatus() const { return m_writeStatus; }

private:
    PreferencesWriteStatus m_writeStatus;
};
