// SPDX-License-Identifier: MIT
#pragma once

#include "PreferencesStore.h"

#include <QSettings>

// The product's preferences: an INI file in the user's configuration folder,
// readable by its owner only (saved configurations carry tunnel keys).
class SettingsPreferencesStore : public PreferencesStore
{
public:
    // Empty path: the per-user default location.
    explicit SettingsPreferencesStore(const QString &filePath = {});

    bool contains(const QString &key) const override;
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

    QString filePath() const { return m_settings.fileName(); }

private:
    void flush();

    mutable QSettings m_settings;
};
