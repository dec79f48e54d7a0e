// SPDX-License-Identifier: MIT
#pragma once

#include "PreferencesStore.h"

#include <QSettings>

#include <memory>

// The product's preferences: an INI file in the user's configuration folder,
// readable by its owner only from its creation (saved configurations carry
// tunnel keys). A file that cannot be read as preferences is renamed to
// "<file>.corrupt-<UTC time>" and the client starts from the defaults.
//
// Every change is written through at once and its outcome reported by
// writeStatus(). A write that fails (a read-only or full disk, a folder
// that is not one) leaves the file as it was and keeps the values in
// memory; the next change writes them all again.
class SettingsPreferencesStore : public PreferencesStore {
public:
    // Empty path: the per-user default location.
    explicit SettingsPreferencesStore(const QString &filePath = {});

    bool contains(const QString &key) const override;
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

    QString filePath() const { return m_settings->fileName(); }

private:
    void flush();

    std::unique_ptr<QSettings> m_settings;
};
