// SPDX-License-Identifier: MIT
#pragma once

#include "PreferencesStore.h"

#include <QSettings>

// The product's preferences: an INI file in the user's configuration folder,
// readable by its owner only from its creation (saved configurations carry
// tunnel keys). A file that cannot be read as preferences is renamed to
// "<file>.corrupt-<UTC time>" and the client starts from the defaults.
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
